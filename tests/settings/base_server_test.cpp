// The evaluation server's base address as the station reads it from its setting.
#include "settings/base_server.h"

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

TEST(BaseServer, WithoutBlanksAndTrailingSlashes) {
    const struct {
        const char* value;
        const char* address;
    } cases[] = {
        {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
        {"https://e.org/", "https://e.org"},
        {"https://e.org///", "https://e.org"},
        {"  https://e.org/ \t", "https://e.org"},
        {"https://e.org/a/", "https://e.org/a"},
        {"https://e.org/ /", "https://e.org/ "},  // the blanks inside stay
        {"ftp://h", "ftp://h"},                   // the scheme is the score upload's to refuse
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::base_server_address(QString::fromUtf8(c.value)).toStdString(),
                  c.address)
            << c.value;
}

TEST(BaseServer, NothingLeftSaysWhatToSet) {
    // Each value is empty once blanks and trailing slashes are gone: " / " becomes "/", then "".
    for (const char* value : {"", "   ", "/", "///", " / "}) {
        try {
            settings::base_server_address(QString::fromUtf8(value));
            // Reached only when no exception came, so an accepted value fails the test with that
            // value named.
            ADD_FAILURE() << "accepted '" << value << "'";
        } catch (const settings::Error& e) {
            // The whole message is compared byte for byte.
            EXPECT_STREQ(e.what(),
                         "没有评测服务器地址：请在 config.ini 的 [system] 节中设置 base_server"
                         "（例如 base_server = http://127.0.0.1:8000），然后重载配置。")
                << value;
        }
    }
}

}  // namespace
