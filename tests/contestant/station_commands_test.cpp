// Whatever the station's control panel builds, the debugging program reads back as built.

#include "control_command.h"

#include <contest/control_commands.h>
#include <contest/control_values.h>

#include <gtest/gtest.h>

using namespace contestant;

TEST(StationCommands, EveryDialPositionAndDirectionReadsBackExactly) {
    contest::ControlValues values;
    for (int dial = 0; dial < 100; ++dial) {
        for (int direction = 0; direction < 4; ++direction) {
            for (double speed : {0.0, 0.2, 0.6}) {
                const auto built = contest::calibration_command(values, speed, dial, direction);
                const ControlCommand parsed = parse_control_command(built.command);
                const auto& c = std::get<Calibration>(parsed);
                EXPECT_EQ(c.yaw, contest::dial_convert(dial)) << built.command;
                EXPECT_EQ(c.speed_z, speed) << built.command;
            }
        }
    }
    // The rotation carries the headings just calibrated, and each of the three turns.
    for (int turn = 0; turn < 3; ++turn) {
        const std::string text = contest::rotation_command(values, 0.35, turn);
        const ControlCommand parsed = parse_control_command(text);
        const auto& r = std::get<Rotation>(parsed);
        EXPECT_EQ(static_cast<int>(r.turn), turn) << text;
        EXPECT_DOUBLE_EQ(r.speed_z, 0.35) << text;
        EXPECT_EQ(r.fyaw, contest::dial_convert(99)) << text;
    }
}

TEST(StationCommands, JuniorBoxesReadBackExactly) {
    contest::ControlValues values;
    for (const char* squares : {"1", "2", "3", "5", "7"}) {
        contest::JuniorBoxes boxes{0.085, 0.12, 0.075, 0.12, 0.2, squares, 0.1, 0.6, 20};
        const std::string text = contest::junior_command(values, boxes);
        const ControlCommand parsed = parse_control_command(text);
        const auto& run = std::get<StraightRun>(parsed);
        EXPECT_EQ(run.cells, std::stoi(squares)) << text;
        EXPECT_EQ(run.thresholds.l, 0.085);
        EXPECT_EQ(run.thresholds.r, 0.2);
        EXPECT_EQ(run.blocksize, 0.1);
        EXPECT_EQ(run.speed_x, 0.6);
        EXPECT_EQ(run.kp, 20);
    }
}
