#pragma once

// The control commands that the station publishes on "/mycontrol" in debugging mode:
// comma-separated texts whose first field gives the kind.
//   0 straight run:  0,THL,THLF,THF,THRF,THR,CELLS,BLOCKSIZE,SPEED_X,KP
//   1 calibration:   1,SPEED_Z,YAW
//   2 rotation:      2,SPEED_Z,TURN,FYAW,RYAW,BYAW,LYAW0,LYAW1

#include <array>
#include <stdexcept>
#include <string>
#include <variant>

namespace contestant {

// A command text that cannot be carried out; the message names the field and what is wrong.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wall thresholds of the five beams, metres: left, left-front, front, right-front, right.
struct Thresholds {
    double l = 0, lf = 0, f = 0, rf = 0, r = 0;
};

// Drive straight along the current heading over `cells` cells of `blocksize` metres.
struct StraightRun {
    Thresholds thresholds;
    int cells = 0;
    double blocksize = 0;  // m
    double speed_x = 0;    // m/s
    int kp = 0;            // wall-following gain
};

// Turn at `speed_z` to the heading `yaw` (rad, odometry yaw taken modulo a full turn).
struct Calibration {
    double speed_z = 0;  // rad/s
    double yaw = 0;
};

enum class Turn { right90 = 0, back180 = 1, left90 = 2 };

// Turn by a quarter or half turn onto the calibrated heading of the direction reached.
struct Rotation {
    double speed_z = 0;  // rad/s
    Turn turn = Turn::right90;
    // Calibrated headings (rad): front, right, back and the two of the left side.
    double fyaw = 0, ryaw = 0, byaw = 0, lyaw0 = 0, lyaw1 = 0;
};

using ControlCommand = std::variant<StraightRun, Calibration, Rotation>;

// Parses one command text exactly: the field count of its kind, no blanks, numbers in the
// C locale. Throws CommandError naming the field at fault.
ControlCommand parse_control_command(const std::string& text);

// One line describing the command, for the program's log.
std::string describe(const ControlCommand& command);

}  // namespace contestant
