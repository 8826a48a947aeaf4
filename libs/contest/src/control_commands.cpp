/*
 * Builds the comma-separated command lines sent to the robot: "0" for junior settings, "1" for one
 * calibration and "2" for rotation. Each builder first writes the values it sends into the working
 * copy of ControlValues. Rotation therefore sends the yaw headings stored by earlier calibrations,
 * and saving keeps what was last sent.
 */
#include "contest/control_commands.h"

#include <initializer_list>
#include <stdexcept>

#include "common/number_text.h"

namespace contest {

namespace {

// Commas go only between fields; an empty list gives an empty text.
std::string joined(std::initializer_list<std::string> fields) {
    std::string text;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) text += ',';
        text += field;
        first = false;
    }
    return text;
}

std::string value_text(double value) { return common::shortest_text(value); }

std::string display_text(double value) { return common::fixed_text(value, speed_box_decimals); }

}  // namespace

// 0 to 75 map linearly from 1.57 to 6.28, so 0 gives 1.57 and 75 gives 6.28. 76 to 99 map from
// 0.0628 to 1.5072 (76 gives 1 * 1.57 / 25). Any other position throws.
double dial_convert(int position) {
    if (position >= 0 && position <= 75) return 1.57 + position * 4.71 / 75;
    if (position > 75 && position < 100) return (position - 75) * 1.57 / 25;
    throw std::out_of_range("dial position " + std::to_string(position) + " is not one of 0 to 99");
}

// Thresholds and blocksize go out in shortest text and speed_x with the speed box's decimals.
// `squares` passes through as typed and is not stored.
std::string junior_command(ControlValues& values, const JuniorBoxes& boxes) {
    using K = ControlKey;
    values.set_working(K::threshold_l, value_text(boxes.threshold_l));
    values.set_working(K::threshold_lf, value_text(boxes.threshold_lf));
    values.set_working(K::threshold_f, value_text(boxes.threshold_f));
    values.set_working(K::threshold_rf, value_text(boxes.threshold_rf));
    values.set_working(K::threshold_r, value_text(boxes.threshold_r));
    values.set_working(K::blocksize, value_text(boxes.blocksize));
    values.set_working(K::speed_x, display_text(boxes.speed_x));
    values.set_working(K::kp, std::to_string(boxes.kp));
    return joined({"0", values.working(K::threshold_l), values.working(K::threshold_lf),
                   values.working(K::threshold_f), values.working(K::threshold_rf),
                   values.working(K::threshold_r), boxes.squares, values.working(K::blocksize),
                   values.working(K::speed_x), values.working(K::kp)});
}

// dial_convert runs first and a bad direction throws before set_working, so invalid input leaves
// the working values unchanged.
Calibration calibration_command(ControlValues& values, double speed_z, int dial, int direction) {
    const double heading = dial_convert(dial);
    ControlKey target;
    switch (direction) {
        case calibrate_front:
            target = ControlKey::fyaw;
            break;
        case calibrate_right:
            target = ControlKey::ryaw;
            break;
        case calibrate_back:
            target = ControlKey::byaw;
            break;
        case calibrate_left:
            // The two left entries hold the two dial ranges: lyaw1 for 0 to 75 and lyaw0 for 76 to
            // 99.
            target = dial <= 75 ? ControlKey::lyaw1 : ControlKey::lyaw0;
            break;
        default:
            throw std::out_of_range("calibration direction " + std::to_string(direction) +
                                    " is not one of 0 to 3");
    }
    Calibration result;
    // Stored in shortest text here, whereas rotation_command stores speed_z in display text.
    values.set_working(ControlKey::speed_z, value_text(speed_z));
    result.dial = dial;
    result.heading = value_text(heading);
    values.set_working(target, result.heading);
    result.command = joined({"1", values.working(ControlKey::speed_z), result.heading});
    return result;
}

// The turn is checked before anything is stored, so an invalid turn changes nothing.
std::string rotation_command(ControlValues& values, double speed_z, int turn) {
    if (turn < 0 || turn > 2)
        throw std::out_of_range("rotation " + std::to_string(turn) + " is not one of 0 to 2");
    using K = ControlKey;
    values.set_working(K::speed_z, display_text(speed_z));
    return joined({"2", values.working(K::speed_z), std::to_string(turn), values.working(K::fyaw),
                   values.working(K::ryaw), values.working(K::byaw), values.working(K::lyaw0),
                   values.working(K::lyaw1)});
}

}  // namespace contest
