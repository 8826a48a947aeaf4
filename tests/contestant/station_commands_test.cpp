// Whatever the station's control panel builds, the debugging program reads back as built.

#include "control_command.h"

#include <contest/control_commands.h>
#include <contest/control_values.h>
#include <settings/settings.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace contestant;

TEST(StationCommands, EveryDialPositionAndDirectionReadsBackExactly) {
    // One ControlValues is shared by every call below. The rotations after the loop therefore see
    // the headings the calibrations stored, ending with fyaw at dial_convert(99).
    contest::ControlValues values;
    for (int dial = 0; dial < 100; ++dial) {
        for (int direction = 0; direction < 4; ++direction) {
            for (double speed : {0.0, 0.2, 0.6}) {
                // This makes 1200 commands: 100 dial positions, 4 directions and 3 speeds. Each
                // must carry enough digits for exact double equality, not mere nearness.
                const auto built = contest::calibration_command(values, speed, dial, direction);
                const ControlCommand parsed = parse_control_command(built.command);
                const auto& c = std::get<Calibration>(parsed);
                // The heading read back equals dial_convert(dial) whichever direction is being
                // calibrated.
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
        // The station's turn index 0 to 2 must equal the underlying value of the parsed Turn.
        EXPECT_EQ(static_cast<int>(r.turn), turn) << text;
        EXPECT_DOUBLE_EQ(r.speed_z, 0.35) << text;
        EXPECT_EQ(r.fyaw, contest::dial_convert(99)) << text;
    }
}

TEST(StationCommands, JuniorBoxesReadBackExactly) {
    contest::ControlValues values;
    for (const char* squares : {"1", "2", "3", "5", "7"}) {
        // The box order is l, lf, f, rf, r, the squares as text, cell size, speed and gain; the
        // squares text becomes the cell count.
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

// Headings as config.ini holds them go out in the rotation command as they are: the program
// reads each text that the station reads as a number, and refuses each that it refuses.
TEST(StationCommands, HeadingTextsReadAsTheStationReadsThem) {
    // These texts cover a leading sign, a missing leading or trailing digit, an exponent, trailing
    // garbage, inf and nan, an empty text, a doubled sign, a decimal comma and an exponent that
    // overflows.
    const char* const texts[] = {"+1.5708", "-1.5708", ".5", "6.",  "1e0", "7",    "0.5x",
                                 "inf",     "nan",     "",   "+-1", "0,5", "1e999"};
    for (const char* text : texts) {
        settings::Settings config;
        config.read_text(QString::fromUtf8(
            "[threshold]\nthreshold_l = 0.085\nthreshold_lf = 0.12\nthreshold_f = 0.075\n"
            "threshold_rf = 0.12\nthreshold_r = 0.085\nblocksize = 0.18\nspeed_x = 0.10\n"
            "kp = 10\nspeed_z = 0.2\nfyaw = 1.57\nryaw = 6.28\nbyaw = 4.71\nlyaw0 = 0.0628\n"
            "lyaw1 = 3.14\n"));
        // The same text goes into byaw, which the command carries, and into speed_z. The station's
        // own reading of speed_z then serves as the reference for how the station reads that text.
        config.set("threshold", "byaw", text);
        config.set("threshold", "speed_z", text);
        contest::ControlValues values = contest::ControlValues::read(config);
        bool station_reads = true;
        double station_value = 0;
        try {
            station_value = values.saved_real(contest::ControlKey::speed_z);
        } catch (const std::invalid_argument&) {
            station_reads = false;
        }
        // The speed argument is given as 0.2, so the speed_z text does not reach the command; only
        // byaw does.
        const std::string command = contest::rotation_command(values, 0.2, 1);
        // byaw goes out verbatim between ryaw 6.28 and lyaw0 0.0628.
        ASSERT_NE(command.find(",6.28," + std::string(text) + ",0.0628,"), std::string::npos)
            << command;
        // The program and the station must agree: either both read the text to the same double, or
        // both refuse it.
        try {
            const ControlCommand parsed = parse_control_command(command);
            const auto& r = std::get<Rotation>(parsed);
            EXPECT_TRUE(station_reads) << "the program read \"" << text << "\": " << command;
            EXPECT_EQ(r.byaw, station_value) << command;
        } catch (const CommandError& e) {
            EXPECT_FALSE(station_reads) << "the program refused \"" << text << "\": " << e.what();
        }
    }
}
