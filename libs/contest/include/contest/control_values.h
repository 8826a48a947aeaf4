#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace settings {
class Settings;
}

namespace contest {

// The control panel's fourteen values, in the order every step walks them.
enum class ControlKey : std::size_t {
    threshold_l,
    threshold_lf,
    threshold_f,
    threshold_rf,
    threshold_r,
    blocksize,
    speed_x,
    kp,
    speed_z,
    fyaw,
    ryaw,
    byaw,
    lyaw0,
    lyaw1,
};
inline constexpr std::size_t control_key_count = 14;
const std::array<ControlKey, control_key_count>& control_keys();

// The key in section `threshold` of the settings: "threshold_l", ..., "lyaw1".
const char* control_key_name(ControlKey key);
inline constexpr const char* control_section = "threshold";

// Two texts per value: the saved one (as read from the settings or last written by Save)
// and the working copy (as last sent in a control command). Texts, never numbers, so that
// Save writes them character for character.
class ControlValues {
public:
    // Every text empty.
    ControlValues() = default;

    // Reads the fourteen texts of section `threshold` into both the saved values and the
    // working copies. A missing section or key throws settings::Error.
    static ControlValues read(const settings::Settings& config);

    const std::string& saved(ControlKey key) const;
    const std::string& working(ControlKey key) const;
    void set_working(ControlKey key, const std::string& text);

    // A saved text read as a real number, or (for the gain) as a whole number; throws
    // std::invalid_argument naming the key and its text when it is not one.
    double saved_real(ControlKey key) const;
    int saved_whole(ControlKey key) const;

    // Save, without writing the file: every saved value becomes its working copy, then the
    // fourteen keys of section `threshold` are set to them in order (settings::Error when the
    // section is missing or a text cannot be stored; the saved values have changed anyway).
    // The caller then writes the settings file.
    void save_into(settings::Settings& config);

    // The settings file read again (`read`): a key whose text there is not its saved value was
    // changed on disk (a hand edit), and its saved value and its working copy become that text.
    // Every other key keeps its working copy, so that a value sent since the last Save is still
    // written by the next one; so does a key that `read` lacks. Returns the keys changed on disk,
    // in table order. A bad "%" reference throws settings::Error, changing nothing.
    std::vector<ControlKey> take_changes_on_disk(const settings::Settings& read);

private:
    std::array<std::string, control_key_count> saved_;
    std::array<std::string, control_key_count> working_;
};

}  // namespace contest
