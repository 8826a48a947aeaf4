#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

namespace settings {

// The entries of one section: in file order for writing, indexed by key for lookups.
class OrderedEntries {
public:
    using Entry = std::pair<QString, QString>;

    OrderedEntries() = default;
    OrderedEntries(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) set(e.first, e.second);
    }

    const QString* find(const QString& key) const {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : &items_[*it].second;
    }
    // The position of `key`, added with an empty value at the end when it is new.
    std::size_t position(const QString& key) {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd()) return *it;
        items_.emplace_back(key, QString());
        index_.insert(key, items_.size() - 1);
        return items_.size() - 1;
    }
    void set(const QString& key, const QString& value) { items_[position(key)].second = value; }
    QString& value_at(std::size_t position) { return items_.at(position).second; }

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    std::vector<Entry>::const_iterator begin() const { return items_.begin(); }
    std::vector<Entry>::const_iterator end() const { return items_.end(); }

private:
    std::vector<Entry> items_;
    QHash<QString, std::size_t> index_;
};

}  // namespace settings
