/*
 * Checks ControlValues against a settings text. Reading takes every threshold key both as saved
 * text and as working copy. Saved texts convert to real or whole numbers only when asked. Save
 * copies the working texts into both the settings and the saved texts. A reload merges edits made
 * on disk with values sent since the last Save. Each test starts from stored, edited by string
 * replacement where a case needs other values, and parsed through settings::Settings. Missing
 * sections or keys raise settings::Error; texts that are not numbers raise std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "contest/control_values.h"
#include "settings/settings.h"

using contest::ControlKey;
using contest::ControlValues;

namespace {

// The save test compares the whole written text with this one. Its spacing, the trailing blank
// line and texts such as 0.120 therefore all count as part of the fixture.
const char* const stored =
    "[maze]\n"
    "primary = world/primary.world\n"
    "\n"
    "[threshold]\n"
    "threshold_l = 0.085\n"
    "threshold_lf = 0.12\n"
    "threshold_f = 0.075\n"
    "threshold_rf = 0.120\n"
    "threshold_r = 0.085\n"
    "blocksize = 0.25\n"
    "speed_x = 0.10\n"
    "kp = 10\n"
    "speed_z = 0.2\n"
    "fyaw = 1.57\n"
    "ryaw = 6.28\n"
    "byaw = 4.71\n"
    "lyaw0 = 1.5072\n"
    "lyaw1 = 3.14\n"
    "\n";

// Parses into fresh settings; any settings::Error from read_text reaches the calling test.
settings::Settings config_of(const char* text) {
    settings::Settings config;
    config.read_text(QString::fromUtf8(text));
    return config;
}

TEST(ControlValues, KeysInTableOrder) {
    std::string names;
    for (ControlKey key : contest::control_keys())
        names += contest::control_key_name(key) + std::string(" ");
    // The expected order is the order of the keys in the threshold section of stored.
    EXPECT_EQ(names,
              "threshold_l threshold_lf threshold_f threshold_rf threshold_r blocksize speed_x kp "
              "speed_z fyaw ryaw byaw lyaw0 lyaw1 ");
}

TEST(ControlValues, ReadsSavedTextsAndWorkingCopiesAlike) {
    const ControlValues v = ControlValues::read(config_of(stored));
    // Right after reading, each working copy equals its saved text.
    for (ControlKey key : contest::control_keys()) EXPECT_EQ(v.saved(key), v.working(key));
    EXPECT_EQ(v.saved(ControlKey::threshold_rf), "0.120");  // a text, kept as it is
    EXPECT_EQ(v.saved(ControlKey::kp), "10");
    EXPECT_EQ(v.saved(ControlKey::lyaw1), "3.14");
}

TEST(ControlValues, MissingSectionOrKeyIsAnError) {
    // A file without the threshold section throws, and so does a file missing one key.
    EXPECT_THROW(ControlValues::read(config_of("[maze]\na = b\n")), settings::Error);
    std::string without_lyaw1 = stored;
    // Erasing from lyaw1 to the end removes the last key together with the trailing blank line.
    without_lyaw1.erase(without_lyaw1.find("lyaw1"));
    EXPECT_THROW(ControlValues::read(config_of(without_lyaw1.c_str())), settings::Error);
}

TEST(ControlValues, SavedTextsAsNumbers) {
    ControlValues v = ControlValues::read(config_of(stored));
    EXPECT_EQ(v.saved_real(ControlKey::blocksize), 0.25);
    EXPECT_EQ(v.saved_whole(ControlKey::kp), 10);
    // Replaces one key's line from its name to the end of the line, then reads the edited text
    // again.
    auto with = [](const char* key, const char* text) {
        std::string s = stored;
        const auto at = s.find(std::string(key) + " = ");
        const auto end = s.find('\n', at);
        s.replace(at, end - at, std::string(key) + " = " + text);
        return ControlValues::read(config_of(s.c_str()));
    };
    const struct {
        const char* text;
        bool real;
        double value;
    } reals[] = {
        {"0.5", true, 0.5}, {"+0.5", true, 0.5}, {"-1e-3", true, -0.001}, {"7", true, 7},
        {".5", true, 0.5},  {"abc", false, 0},   {"0.5x", false, 0},      {"0,5", false, 0},
        {"+-1", false, 0},  {"- 1", false, 0},
    };
    // saved_real accepts a sign, a leading point and exponents. It refuses trailing text, a
    // decimal comma, two signs and a space after the sign.
    for (const auto& c : reals) {
        const ControlValues cv = with("speed_z", c.text);
        if (c.real)
            EXPECT_EQ(cv.saved_real(ControlKey::speed_z), c.value) << c.text;
        else
            EXPECT_THROW(cv.saved_real(ControlKey::speed_z), std::invalid_argument) << c.text;
    }
    EXPECT_EQ(with("kp", "-3").saved_whole(ControlKey::kp), -3);
    EXPECT_EQ(with("kp", "+7").saved_whole(ControlKey::kp), 7);
    // saved_whole refuses decimals even when their value is whole, exponent forms, words and the
    // eleven-digit text.
    for (const char* bad : {"1.5", "10.0", "1e1", "ten", "99999999999"})
        EXPECT_THROW(with("kp", bad).saved_whole(ControlKey::kp), std::invalid_argument) << bad;
    // The message names the section and key, quotes the text and points at config.ini.
    try {
        with("kp", "1.5").saved_whole(ControlKey::kp);
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "settings value threshold.kp = '1.5' is not a whole number; correct it in "
                  "config.ini");
    }
}

TEST(ControlValues, SaveWritesTheWorkingCopiesCharacterForCharacter) {
    settings::Settings config = config_of(stored);
    ControlValues v = ControlValues::read(config);
    // With nothing sent, the written text equals the read text exactly, so save_into keeps key
    // order and spacing.
    v.save_into(config);  // nothing sent: the texts as read
    EXPECT_EQ(config.text().toStdString(), stored);
    // Working copies are texts and are saved as given, so 0.20 stays 0.20 rather than becoming
    // 0.2.
    v.set_working(ControlKey::threshold_l, "0.09");
    v.set_working(ControlKey::speed_z, "0.20");
    EXPECT_EQ(v.saved(ControlKey::threshold_l), "0.085");  // only Save changes saved values
    v.save_into(config);
    EXPECT_EQ(v.saved(ControlKey::threshold_l), "0.09");
    EXPECT_EQ(config.get("threshold", "threshold_l"), "0.09");
    EXPECT_EQ(config.get("threshold", "speed_z"), "0.20");
    EXPECT_EQ(config.get("threshold", "kp"), "10");
}

TEST(ControlValues, SaveIntoAReloadedFile) {
    ControlValues v = ControlValues::read(config_of(stored));
    v.set_working(ControlKey::kp, "12");
    // a reloaded file whose section lacks some keys: they are added in order
    settings::Settings reloaded = config_of("[threshold]\nkp = 3\n");
    v.save_into(reloaded);
    // The reloaded section had only kp. The other thirteen keys are appended after it, so
    // threshold_l lands at index 1.
    EXPECT_EQ(reloaded.keys("threshold").size(), 14);
    EXPECT_EQ(reloaded.get("threshold", "kp"), "12");
    EXPECT_EQ(reloaded.keys("threshold").at(1), "threshold_l");
    // without the section: an error, the saved values have changed all the same
    settings::Settings without = config_of("[maze]\na = b\n");
    v.set_working(ControlKey::kp, "13");
    // save_into changes the saved texts before it notices the section is missing. The failure
    // therefore leaves saved kp at 13 and the settings still without the section.
    EXPECT_THROW(v.save_into(without), settings::Error);
    EXPECT_EQ(v.saved(ControlKey::kp), "13");
    EXPECT_FALSE(without.has_section("threshold"));
}

// A reload takes in what changed on disk and keeps what was sent since the last Save for the
// keys that the file left alone.
TEST(ControlValues, ReloadTakesChangesOnDiskAndKeepsWhatWasSent) {
    ControlValues v = ControlValues::read(config_of(stored));
    v.set_working(ControlKey::kp, "7");               // sent, the file left it alone
    v.set_working(ControlKey::speed_x, "0.15");       // sent, and changed on disk as well
    v.set_working(ControlKey::threshold_l, "0.085");  // sent unchanged
    std::string edited = stored;
    const auto change = [&edited](const std::string& from, const std::string& to) {
        edited.replace(edited.find(from), from.size(), to);
    };
    change("threshold_f = 0.075", "threshold_f = 0.080");
    change("speed_x = 0.10", "speed_x = 0.12");
    change("lyaw0 = 1.5072\n", "");  // a key gone from the file
    change("[threshold]\n", "[threshold]\n# by hand\n");
    // Only keys whose disk text differs from the saved text are reported, in table order. speed_x
    // takes the disk value over the sent one, while kp is unchanged on disk and keeps its sent
    // working copy.
    const std::vector<ControlKey> changed = v.take_changes_on_disk(config_of(edited.c_str()));
    EXPECT_EQ(changed, (std::vector<ControlKey>{ControlKey::threshold_f, ControlKey::speed_x}));
    EXPECT_EQ(v.saved(ControlKey::threshold_f), "0.080");
    EXPECT_EQ(v.working(ControlKey::threshold_f), "0.080");
    EXPECT_EQ(v.working(ControlKey::speed_x), "0.12");
    EXPECT_EQ(v.saved(ControlKey::kp), "10");
    EXPECT_EQ(v.working(ControlKey::kp), "7");
    // A key gone from the file keeps both of its texts, and the next Save writes it back.
    EXPECT_EQ(v.working(ControlKey::lyaw0), "1.5072");
    settings::Settings out = config_of(edited.c_str());
    v.save_into(out);
    EXPECT_EQ(out.get("threshold", "threshold_f"), "0.080");
    EXPECT_EQ(out.get("threshold", "speed_x"), "0.12");
    EXPECT_EQ(out.get("threshold", "kp"), "7");
    EXPECT_EQ(out.get("threshold", "lyaw0"), "1.5072");

    // Nothing to take without the section; a bad reference changes nothing.
    const ControlValues before = v;
    EXPECT_TRUE(v.take_changes_on_disk(config_of("[maze]\na = b\n")).empty());
    std::string bad = stored;
    // ryaw gets a text that is not a number and fyaw a real change, so a partly applied reload
    // would show up as a changed fyaw.
    bad.replace(bad.find("ryaw = 6.28"), 11, "ryaw = 50%");
    bad.replace(bad.find("fyaw = 1.57"), 11, "fyaw = 1.58");
    settings::Settings bad_config;
    // Any settings::Error from read_text is ignored; the reference is whatever bad_config holds
    // afterwards.
    try {
        bad_config.read_text(QString::fromStdString(bad));
    } catch (const settings::Error&) {
    }
    // The throw leaves every saved and working text as it was before, including fyaw, whose disk
    // value was a valid number.
    EXPECT_THROW(v.take_changes_on_disk(bad_config), settings::Error);
    for (ControlKey key : contest::control_keys()) {
        EXPECT_EQ(v.saved(key), before.saved(key));
        EXPECT_EQ(v.working(key), before.working(key));
    }
}

}  // namespace
