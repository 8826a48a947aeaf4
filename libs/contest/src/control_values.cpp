/*
 * Holds two text copies of each control value, `saved` as config.ini last had it and `working` as
 * last sent to the robot. read fills both copies, set_working changes only the working copy, and
 * save_into makes working the saved state and writes every key. take_changes_on_disk adopts values
 * edited in the file since. Values stay text; saved_real and saved_whole parse on demand and throw
 * with the key named.
 */
#include "contest/control_values.h"

#include <stdexcept>

#include "common/number_parse.h"
#include "settings/settings.h"

namespace contest {

namespace {

// Every array access goes through this check, so a ControlKey cast from a bad number throws
// instead of reading past the arrays.
std::size_t index_of(ControlKey key) {
    const auto i = static_cast<std::size_t>(key);
    if (i >= control_key_count)
        throw std::out_of_range("control value " + std::to_string(i) + " does not exist");
    return i;
}

// Indexed by the enum's value, so the order must follow the ControlKey declaration.
const char* const key_names[control_key_count] = {
    "threshold_l", "threshold_lf", "threshold_f", "threshold_rf", "threshold_r",
    "blocksize",   "speed_x",      "kp",          "speed_z",      "fyaw",
    "ryaw",        "byaw",         "lyaw0",       "lyaw1",
};

std::invalid_argument not_a_number(ControlKey key, const std::string& text, const char* kind) {
    return std::invalid_argument(std::string("settings value ") + control_section + "." +
                                 control_key_name(key) + " = '" + text + "' is not " + kind +
                                 "; correct it in config.ini");
}

}  // namespace

// One fixed order, used for reading, saving and comparing keys.
const std::array<ControlKey, control_key_count>& control_keys() {
    static const std::array<ControlKey, control_key_count> keys = {
        ControlKey::threshold_l,  ControlKey::threshold_lf, ControlKey::threshold_f,
        ControlKey::threshold_rf, ControlKey::threshold_r,  ControlKey::blocksize,
        ControlKey::speed_x,      ControlKey::kp,           ControlKey::speed_z,
        ControlKey::fyaw,         ControlKey::ryaw,         ControlKey::byaw,
        ControlKey::lyaw0,        ControlKey::lyaw1,
    };
    return keys;
}

const char* control_key_name(ControlKey key) { return key_names[index_of(key)]; }

ControlValues ControlValues::read(const settings::Settings& config) {
    ControlValues values;
    const QString section = QString::fromUtf8(control_section);
    for (ControlKey key : control_keys()) {
        const std::string text =
            config.get(section, QString::fromUtf8(control_key_name(key))).toStdString();
        // Both copies start equal, so nothing counts as unsent right after reading.
        values.saved_[index_of(key)] = text;
        values.working_[index_of(key)] = text;
    }
    return values;
}

const std::string& ControlValues::saved(ControlKey key) const { return saved_[index_of(key)]; }

const std::string& ControlValues::working(ControlKey key) const { return working_[index_of(key)]; }

void ControlValues::set_working(ControlKey key, const std::string& text) {
    working_[index_of(key)] = text;
}

double ControlValues::saved_real(ControlKey key) const {
    const std::string& text = saved(key);
    if (const auto value = common::parse_real(text)) return *value;
    throw not_a_number(key, text, "a real number");
}

int ControlValues::saved_whole(ControlKey key) const {
    const std::string& text = saved(key);
    if (const auto value = common::parse_whole(text)) return *value;
    throw not_a_number(key, text, "a whole number");
}

// Working values are copied into saved before writing, so the file receives exactly the values
// last sent.
void ControlValues::save_into(settings::Settings& config) {
    saved_ = working_;
    const QString section = QString::fromUtf8(control_section);
    for (ControlKey key : control_keys())
        config.set(section, QString::fromUtf8(control_key_name(key)),
                   QString::fromStdString(saved(key)));
}

// Compares the file only with the saved copy. A key that differs replaces both copies, which drops
// an unsent working edit of that key. Missing keys, and a missing section, change nothing. The
// work is done on `next` and assigned only at the end, so an exception part way leaves this object
// as it was. Example: saved kp "3" and file kp "4" give working and saved "4" and return {kp}.
std::vector<ControlKey> ControlValues::take_changes_on_disk(const settings::Settings& read) {
    const QString section = QString::fromUtf8(control_section);
    std::vector<ControlKey> changed;
    if (!read.has_section(section)) return changed;
    ControlValues next = *this;
    for (ControlKey key : control_keys()) {
        const QString name = QString::fromUtf8(control_key_name(key));
        if (!read.has_key(section, name)) continue;
        const std::string text = read.get(section, name).toStdString();
        if (text == saved(key)) continue;
        next.saved_[index_of(key)] = text;
        next.working_[index_of(key)] = text;
        changed.push_back(key);
    }
    *this = std::move(next);
    return changed;
}

}  // namespace contest
