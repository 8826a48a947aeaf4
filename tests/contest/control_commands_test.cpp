/*
 * Checks how dial positions become heading texts and how the junior, calibration and rotation
 * commands are built as comma-separated texts. Each command also writes its values into the
 * working copies of a ControlValues. Calibration stores a heading under the key of the chosen
 * direction, and the rotation command reads every stored heading back. Calibrations therefore have
 * to come before the rotation that carries them. Out-of-range dial positions, directions and third
 * rotation arguments throw std::out_of_range.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/number_text.h"
#include "contest/control_commands.h"

using namespace contest;

namespace {

// Headings rise by 0.0628 per position, from 1.57 at 0 to 6.28 at 75, then wrap: 76 is one step
// (0.0628) and 99 is 24 steps (1.5072). The expected texts are shortest round-trip texts, so the
// floating error at 74 and 76 appears in full.
TEST(DialConvert, HeadingTextsOfTheDialPositions) {
    const struct {
        int position;
        const char* text;
    } cases[] = {
        {0, "1.57"},
        {25, "3.14"},
        {30, "3.454"},
        {50, "4.71"},
        {74, "6.217200000000001"},
        {75, "6.28"},
        {76, "0.06280000000000001"},
        {80, "0.314"},
        {99, "1.5072"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::shortest_text(dial_convert(c.position)), c.text) << c.position;
    // Only positions 0 to 99 are accepted.
    EXPECT_THROW(dial_convert(-1), std::out_of_range);
    EXPECT_THROW(dial_convert(100), std::out_of_range);
}

TEST(JuniorCommand, ValueTextsDisplayTextAndWholeGain) {
    ControlValues v;
    JuniorBoxes b;
    b.threshold_l = 0.085;
    b.threshold_lf = 0.120;
    b.threshold_f = 0.075;
    b.threshold_rf = 0.120;
    b.threshold_r = 0.085;
    b.squares = "1";
    b.blocksize = 0.175;
    b.speed_x = 0.10;
    b.kp = 10;
    // The command is a leading 0 followed by the ten box values. Thresholds and blocksize are
    // shortest texts that keep one decimal, so 0.0 and 1.0 stay as they are. speed_x always has
    // two decimals (0.6 becomes 0.60), while squares and kp are written as given.
    EXPECT_EQ(junior_command(v, b), "0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,10");
    EXPECT_EQ(v.working(ControlKey::threshold_rf), "0.12");
    EXPECT_EQ(v.working(ControlKey::speed_x), "0.10");
    EXPECT_EQ(v.working(ControlKey::kp), "10");
    EXPECT_EQ(v.working(ControlKey::blocksize), "0.175");
    EXPECT_EQ(v.working(ControlKey::speed_z), "");  // not touched
    b.threshold_f = 1.0;
    b.threshold_l = 0.0;
    b.squares = "7";
    b.speed_x = 0.6;
    b.kp = 0;
    EXPECT_EQ(junior_command(v, b), "0,0.0,0.12,1.0,0.12,0.085,7,0.175,0.60,0");
}

TEST(CalibrationCommand, SetsTheChosenDirection) {
    ControlValues v;
    const Calibration c = calibration_command(v, 0.20, 0, calibrate_back);
    // Command 1 carries the speed as a shortest text and the heading of the dial position.
    // calibrate_back writes only byaw and speed_z.
    EXPECT_EQ(c.command, "1,0.2,1.57");
    EXPECT_EQ(c.heading, "1.57");
    EXPECT_EQ(c.dial, 0);
    EXPECT_EQ(v.working(ControlKey::byaw), "1.57");
    EXPECT_EQ(v.working(ControlKey::speed_z), "0.2");
    EXPECT_EQ(v.working(ControlKey::fyaw), "");
    // left: lyaw1 up to position 75, lyaw0 above; the other left copy keeps its text
    calibration_command(v, 0.2, 75, calibrate_left);
    EXPECT_EQ(v.working(ControlKey::lyaw1), "6.28");
    EXPECT_EQ(v.working(ControlKey::lyaw0), "");
    // Position 76 is above 75, so it goes to lyaw0, and lyaw1 keeps 6.28 from the previous call.
    calibration_command(v, 0.2, 76, calibrate_left);
    EXPECT_EQ(v.working(ControlKey::lyaw0), "0.06280000000000001");
    EXPECT_EQ(v.working(ControlKey::lyaw1), "6.28");
    EXPECT_EQ(calibration_command(v, 0.0, 25, calibrate_front).command, "1,0.0,3.14");
}

// Both the bad position and direction 4 throw before any working copy is written.
TEST(CalibrationCommand, RefusesImpossibleInputsWithoutChangingAnything) {
    ControlValues v;
    EXPECT_THROW(calibration_command(v, 0.3, 100, calibrate_front), std::out_of_range);
    EXPECT_THROW(calibration_command(v, 0.3, 10, 4), std::out_of_range);
    EXPECT_EQ(v.working(ControlKey::speed_z), "");
    EXPECT_EQ(v.working(ControlKey::fyaw), "");
}

TEST(RotationCommand, CarriesTheLatestCalibrations) {
    ControlValues v;
    calibration_command(v, 0.2, 0, calibrate_front);
    calibration_command(v, 0.2, 75, calibrate_right);
    calibration_command(v, 0.2, 50, calibrate_back);
    calibration_command(v, 0.2, 25, calibrate_left);
    calibration_command(v, 0.2, 99, calibrate_left);
    // The fields are a constant 2, the speed with two decimals, the third argument, then fyaw,
    // ryaw, byaw, lyaw0 and lyaw1. Here they are 1.57 (front 0), 6.28 (right 75), 4.71 (back 50),
    // 1.5072 (left 99) and 3.14 (left 25).
    EXPECT_EQ(rotation_command(v, 0.20, 2), "2,0.20,2,1.57,6.28,4.71,1.5072,3.14");
    EXPECT_EQ(v.working(ControlKey::speed_z), "0.20");  // the display text now
    EXPECT_EQ(rotation_command(v, 0.0, 0), "2,0.00,0,1.57,6.28,4.71,1.5072,3.14");
    EXPECT_THROW(rotation_command(v, 0.2, 3), std::out_of_range);
    EXPECT_EQ(v.working(ControlKey::speed_z), "0.00");
}

}  // namespace
