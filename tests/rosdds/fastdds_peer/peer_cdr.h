#pragma once

// Plain CDR (XCDR1), little-endian, as a ROS 2 Humble node on Fast DDS writes it: a 4-byte
// encapsulation header, then the fields, each aligned to its size from the end of the header.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace peer_cdr {

class Out {
public:
    Out() : bytes_{0x00, 0x01, 0x00, 0x00} {}

    template <class T>
    void put(T v) {
        align(sizeof(T));
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
    }
    void text(const std::string& s) {
        put(static_cast<std::uint32_t>(s.size() + 1));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }
    // A sequence's length; its elements follow with put().
    void length(std::size_t n) { put(static_cast<std::uint32_t>(n)); }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    void align(std::size_t n) {
        while ((bytes_.size() - 4) % n != 0) bytes_.push_back(0);
    }
    std::vector<std::uint8_t> bytes_;
};

// Reads what Out writes; every read fails (and stays failed) past the end.
class In {
public:
    In(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        ok_ = size >= 4 && data[0] == 0x00 && data[1] == 0x01;
        pos_ = 4;
    }

    template <class T>
    T get() {
        T v{};
        align(sizeof(T));
        if (!need(sizeof(T))) return v;
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    std::string text() {
        const auto n = get<std::uint32_t>();
        if (n == 0 || !need(n) || data_[pos_ + n - 1] != 0) {
            ok_ = ok_ && n == 0;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n - 1);
        pos_ += n;
        return s;
    }
    // The bytes of a sequence<uint8>, left where they are.
    const std::uint8_t* octets(std::size_t& n) {
        n = get<std::uint32_t>();
        if (!need(n)) return nullptr;
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    bool ok() const { return ok_; }
    bool at_end() const { return ok_ && pos_ == size_; }

private:
    void align(std::size_t n) {
        while ((pos_ - 4) % n != 0) ++pos_;
    }
    bool need(std::size_t n) {
        ok_ = ok_ && pos_ <= size_ && size_ - pos_ >= n;
        return ok_;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = false;
};

}  // namespace peer_cdr
