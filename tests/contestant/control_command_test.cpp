// The control command texts as the station sends them, and texts that must be refused.

#include "control_command.h"
#include "debug_mode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace contestant;

TEST(ControlCommand, StraightRunFieldsInOrder) {
    // The leading 0 selects a straight run; the nine fields after it fill, in this order, the five
    // thresholds l, lf, f, rf and r, then the cell count, the cell size, the forward speed and the
    // gain.
    const ControlCommand c = parse_control_command("0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,10");
    const auto& run = std::get<StraightRun>(c);
    EXPECT_DOUBLE_EQ(run.thresholds.l, 0.085);
    EXPECT_DOUBLE_EQ(run.thresholds.lf, 0.12);
    EXPECT_DOUBLE_EQ(run.thresholds.f, 0.075);
    EXPECT_DOUBLE_EQ(run.thresholds.rf, 0.12);
    EXPECT_DOUBLE_EQ(run.thresholds.r, 0.085);
    EXPECT_EQ(run.cells, 1);
    EXPECT_DOUBLE_EQ(run.blocksize, 0.175);
    EXPECT_DOUBLE_EQ(run.speed_x, 0.1);
    EXPECT_EQ(run.kp, 10);
}

TEST(ControlCommand, CalibrationAndRotationFields) {
    struct Case {
        const char* text;
        double speed_z, yaw;
    };
    // Texts with long binary tails such as 6.217200000000001 must read within 1e-12 of the short
    // value, so headings printed at full precision parse without loss; a turn speed of 0.0 is
    // accepted, unlike a negative one.
    for (const Case& k : {Case{"1,0.2,1.57", 0.2, 1.57}, Case{"1,0.0,6.217200000000001", 0, 6.2172},
                          Case{"1,0.6,0.06280000000000001", 0.6, 0.0628}}) {
        const ControlCommand command = parse_control_command(k.text);
        const auto& c = std::get<Calibration>(command);
        EXPECT_NEAR(c.speed_z, k.speed_z, 1e-12) << k.text;
        EXPECT_NEAR(c.yaw, k.yaw, 1e-12) << k.text;
    }
    // Rotation fields after the kind 2: turn speed, turn index, then fyaw, ryaw, byaw, lyaw0 and
    // lyaw1; turn index 2 reads as left90.
    const ControlCommand rotation = parse_control_command("2,0.20,2,1.57,6.28,4.71,1.5072,3.14");
    const auto& r = std::get<Rotation>(rotation);
    EXPECT_DOUBLE_EQ(r.speed_z, 0.2);
    EXPECT_EQ(r.turn, Turn::left90);
    EXPECT_DOUBLE_EQ(r.fyaw, 1.57);
    EXPECT_DOUBLE_EQ(r.ryaw, 6.28);
    EXPECT_DOUBLE_EQ(r.byaw, 4.71);
    EXPECT_DOUBLE_EQ(r.lyaw0, 1.5072);
    EXPECT_DOUBLE_EQ(r.lyaw1, 3.14);
    // Turn index 1 reads as back180, and negative headings are accepted as they stand.
    const ControlCommand back = parse_control_command("2,0.00,1,1.5708,0.0,-1.5708,3.1416,-3.1416");
    const auto& d = std::get<Rotation>(back);
    EXPECT_EQ(d.turn, Turn::back180);
    EXPECT_DOUBLE_EQ(d.byaw, -1.5708);
    EXPECT_DOUBLE_EQ(d.lyaw1, -3.1416);
}

TEST(ControlCommand, RefusedTextsSayWhichFieldIsWrong) {
    struct Case {
        const char* text;
        const char* message_part;
    };
    // Fields are counted from 1 with the kind as field 1. A leading blank makes the kind " 1",
    // which is unknown. A trailing comma adds an empty fourth field. A comma used as a decimal
    // point ("0,20") adds a ninth field. "nan", "inf", an empty field and a field with a blank are
    // all refused as non-decimal. The turn and gain must be whole-number texts, so "1.0" and
    // "10.5" fail. A cell count or cell size of zero is refused.
    const Case cases[] = {
        {"", "unknown command kind \"\""},
        {"3,0.2,1.57", "unknown command kind \"3\""},
        {" 1,0.2,1.57", "unknown command kind"},
        {"1,0.2", "calibration command needs 3 fields, got 2"},
        {"1,0.2,1.57,", "needs 3 fields, got 4"},
        {"2,0,20,2,1.57,6.28,4.71,1.5072,3.14", "rotation command needs 8 fields, got 9"},
        {"0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10", "needs 10 fields, got 9"},
        {"1,0.2, 1.57", "field 3 (heading) \" 1.57\" is not a decimal number"},
        {"1,abc,1.57", "field 2 (turn speed) \"abc\" is not a decimal number"},
        {"1,0.2,nan", "field 3 (heading) \"nan\" is not a decimal number"},
        {"1,0.2,inf", "is not a decimal number"},
        {"1,0.2,", "field 3 (heading) \"\" is not a decimal number"},
        {"1,-0.2,1.57", "field 2 (turn speed) \"-0.2\" is negative"},
        {"2,0.20,3,1.57,6.28,4.71,1.5072,3.14", "field 3 (turn) \"3\" is out of range 0 to 2"},
        {"2,0.20,1.0,1.57,6.28,4.71,1.5072,3.14", "field 3 (turn) \"1.0\" is not a whole number"},
        {"0,0.085,0.12,0.075,0.12,0.085,0,0.175,0.10,10", "field 7 (number of cells) \"0\""},
        {"0,0.085,0.12,0.075,0.12,0.085,1,0.0,0.10,10", "field 8 (cell size) \"0.0\" is zero"},
        {"0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,10.5", "field 10 (gain) \"10.5\""},
    };
    // Each text must throw CommandError whose message contains the expected part; a text that
    // parses at all is reported as accepted.
    for (const Case& k : cases) {
        try {
            parse_control_command(k.text);
            ADD_FAILURE() << "accepted: " << k.text;
        } catch (const CommandError& e) {
            EXPECT_NE(std::string(e.what()).find(k.message_part), std::string::npos)
                << k.text << " -> " << e.what();
        }
    }
}

// The calibrated headings of the station's settings, and a set calibrated on the dial.
TEST(Rotation, TurnsOntoTheCalibratedHeadingOfTheSideReached) {
    // Aggregate order is speed_z, turn, fyaw, ryaw, byaw, lyaw0, lyaw1. config holds headings
    // within -pi to pi. dial holds them within 0 to 2pi, so east is 6.28 and left has copies at
    // 1.5072 and 3.14.
    const Rotation config{0.2, Turn::right90, 1.5708, 0.0, -1.5708, 3.1416, -3.1416};
    const Rotation dial{0.2, Turn::right90, 1.57, 6.28, 4.71, 1.5072, 3.14};
    struct Case {
        Rotation r;
        Turn turn;
        double yaw, target;
        int facing;
    };
    // facing_side reports 0 front, 1 right, 2 back, 3 left. From the front at yaw pi/2 with
    // config, right90 reaches ryaw 0.0, left90 reaches 3.1416, and back180 reaches byaw -1.5708.
    // Yaw -3.1 counts as left because lyaw1 is -3.1416.
    const Case cases[] = {
        {config, Turn::right90, M_PI / 2, 0.0, 0},      // front -> right
        {config, Turn::left90, M_PI / 2, 3.1416, 0},    // front -> left (the copy near +pi)
        {config, Turn::back180, M_PI / 2, -1.5708, 0},  // front -> back
        {config, Turn::right90, -M_PI / 2, 3.1416, 2},  // back -> left
        {config, Turn::right90, -3.1, 1.5708, 3},       // left (near -pi) -> front
        {config, Turn::left90, 0.05, 1.5708, 1},        // right -> front
        {dial, Turn::right90, M_PI / 2, 6.28, 0},       // 6.28 is east, taken modulo a turn
        {dial, Turn::left90, M_PI / 2, 3.14, 0},        // 1.5072 lies near the front, not left
        {dial, Turn::back180, 0.01, 3.14, 1},           // right -> left
    };
    for (const Case& k : cases) {
        // Only the turn is replaced per case, so one set of headings serves several turns.
        Rotation r = k.r;
        r.turn = k.turn;
        // With dial at yaw 0.01, the facing is right (1) because ryaw 6.28 is matched modulo a
        // full turn; back180 then targets the left copy 3.14.
        EXPECT_EQ(facing_side(r, k.yaw), k.facing) << k.yaw;
        EXPECT_DOUBLE_EQ(rotation_target(r, k.yaw), k.target) << k.yaw;
    }
}
