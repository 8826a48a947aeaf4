#pragma once

#include <string>

#include "contest/control_values.h"

namespace contest {

// Control commands: comma-separated texts on the control topic, the first field giving the
// kind ("0" junior, "1" calibration, "2" rotation). Value texts are the shortest texts that
// read back to the same double ("0.12", "1.0"); display texts are the speed boxes' own two
// decimals ("0.10"), always with a point.
inline constexpr int speed_box_decimals = 2;

// The heading in rad of a dial position 0 to 99: 1.57 + v * 4.71 / 75 up to 75, then
// (v - 75) * 1.57 / 25. Throws std::out_of_range for any other position.
double dial_convert(int position);

// What the junior tab's boxes hold.
struct JuniorBoxes {
    double threshold_l = 0;
    double threshold_lf = 0;
    double threshold_f = 0;
    double threshold_rf = 0;
    double threshold_r = 0;
    std::string squares;  // the number-of-cells choice, as its text
    double blocksize = 0;
    double speed_x = 0;
    int kp = 0;
};

// "0,L,LF,F,RF,R,squares,blocksize,speed_x,kp"; stores the working copies of the five
// thresholds, blocksize, speed_x (display text) and kp.
std::string junior_command(ControlValues& values, const JuniorBoxes& boxes);

// Direction indices of the calibration (front, right, back, left).
enum CalibrationDirection { calibrate_front, calibrate_right, calibrate_back, calibrate_left };

struct Calibration {
    std::string command;  // "1,speed_z,heading"
    int dial = 0;         // the dial position used
    std::string heading;  // value text of the heading
};

// Stores speed_z (value text) and the heading in the chosen direction's working copy (left:
// lyaw1 for dial positions up to 75, lyaw0 above). Throws std::out_of_range, changing
// nothing, for a dial position outside 0 to 99 or a direction outside 0 to 3.
Calibration calibration_command(ControlValues& values, double speed_z, int dial, int direction);

// "2,speed_z,turn,fyaw,ryaw,byaw,lyaw0,lyaw1" with the working copies of the headings;
// stores speed_z (display text). `turn` is the rotation index (0 right 90, 1 about 180,
// 2 left 90); another throws std::out_of_range, changing nothing.
std::string rotation_command(ControlValues& values, double speed_z, int turn);

}  // namespace contest
