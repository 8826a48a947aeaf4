// A settings file with very many keys: lookups go by an index, the file order stays.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <chrono>

using settings::Settings;

namespace {

constexpr int key_count = 40000;

// Keys in an order that no sorting gives back: k39999, k0, k39998, k1, ...
QString key_at(int i) { return QStringLiteral("k%1").arg(i % 2 ? i / 2 : key_count - 1 - i / 2); }

TEST(ManyKeys, FortyThousandKeysReadLookUpAndWriteInFileOrder) {
    const auto start = std::chrono::steady_clock::now();
    QString written = QStringLiteral("[maze]\nprimary = world/primary.world\n\n[many]\n");
    for (int i = 0; i < key_count; ++i)
        written += key_at(i) + QStringLiteral(" = %(base)s/") + key_at(i) + QLatin1Char('\n');
    written += QStringLiteral("base = v\n\n");

    Settings s;
    s.read_text(written);
    const QStringList keys = s.keys(QStringLiteral("many"));
    ASSERT_EQ(keys.size(), key_count + 1);
    for (int i = 0; i < key_count; ++i) {
        ASSERT_EQ(keys.at(i), key_at(i));
        ASSERT_EQ(s.get(QStringLiteral("many"), key_at(i)), QStringLiteral("v/") + key_at(i));
    }
    EXPECT_EQ(s.text(), written);

    // A changed key keeps its place, a new one goes to the end of its section.
    s.set(QStringLiteral("many"), key_at(7), QStringLiteral("changed"));
    s.set(QStringLiteral("many"), QStringLiteral("Added"), QStringLiteral("new"));
    const QStringList after = s.keys(QStringLiteral("many"));
    EXPECT_EQ(after.at(7), key_at(7));
    EXPECT_EQ(after.last(), QStringLiteral("added"));
    EXPECT_EQ(s.raw(QStringLiteral("many"), key_at(7)), QStringLiteral("changed"));
    EXPECT_TRUE(s.text().endsWith(QStringLiteral("base = v\nadded = new\n\n")));

    // A hang bound, far above what an indexed lookup takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
