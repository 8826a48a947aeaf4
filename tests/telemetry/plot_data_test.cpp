/*
 * Tests the plot's data helpers: a fixed 50-sample history shifted left by each new value, and the
 * read-out index chosen from a cursor x position. It also covers the HTML read-out built from six
 * channel values and their visibility, the channel table of names, check boxes, colours and beams,
 * and the vertical range fitted to the curves. readout_text is made of readout_piece results, so
 * the one channel table drives both the boxes and the read-out.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "telemetry/plot_data.h"

using namespace telemetry;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlotHistory, ShiftLeftNewestAtTheEnd) {
    // Value-initialised, the history starts as 50 zeros, so the first 47 slots still read 0 after
    // three samples.
    PlotHistory h{};
    for (int n = 1; n <= 3; ++n) shift_in(h, 1.0 * n);
    for (std::size_t i = 0; i < 47; ++i) EXPECT_EQ(h[i], 0.0) << i;
    EXPECT_EQ(h[47], 1.0);
    EXPECT_EQ(h[48], 2.0);
    EXPECT_EQ(h[49], 3.0);
    shift_in(h, kInf);  // kept as it is
    EXPECT_EQ(h[48], 3.0);
    EXPECT_EQ(h[49], kInf);
}

TEST(PlotHistory, DropsTheOldestAfterFiftySamples) {
    PlotHistory h{};
    for (int n = 1; n <= 60; ++n) shift_in(h, n);
    // After 60 samples the first ten have been pushed out, so the oldest left is sample 11.
    EXPECT_EQ(h.front(), 11.0);
    EXPECT_EQ(h.back(), 60.0);
}

TEST(PlotReadout, IndexFromOneToFortyNine) {
    const struct {
        double x;
        int index;  // -1: no read-out
    } cases[] = {
        {0.7, -1},  {0.0, -1},
        {-0.5, -1}, {-3.0, -1},
        {50.0, -1}, {1e300, -1},
        {1.0, 1},   {12.6, 12},
        {49.9, 49}, {std::numeric_limits<double>::quiet_NaN(), -1},
        {kInf, -1},
    };
    for (const auto& c : cases) {
        const auto index = readout_index(c.x);
        // Only x from 1 up to below 50 gives an index, truncated toward zero, so 12.6 reads sample
        // 12. Values below 1, 50 and above, NaN and infinity give none, so index 0 is never
        // returned.
        EXPECT_EQ(index ? static_cast<int>(*index) : -1, c.index) << c.x;
    }
}

TEST(PlotReadout, PiecesInChannelOrderWithThreeDecimals) {
    const std::array<double, 6> values{0, 1.5, kInf, 0.0004, -0.0005, 4.71238};
    // Values are shown rounded to three decimals, so 0.0004 shows as 0.000 and -0.0005 as -0.001.
    // Infinity shows as inf, and pieces are joined by single spaces.
    EXPECT_EQ(readout_text(values, {true, true, true, true, true, true}),
              "<span style='font-size: 10pt; color: rgb(255, 0, 0)'>L=0.000</span> "
              "<span style='font-size: 10pt; color: rgb(255, 135, 80)'>LF=1.500</span> "
              "<span style='font-size: 10pt;color: rgb(255, 255, 0)'>F=inf</span> "
              "<span style='font-size: 10pt;color: rgb(0, 255, 0)'>RF=0.000</span> "
              "<span style='font-size: 10pt;color: rgb(0, 255, 255)'>R=-0.001</span> "
              "<span style='font-size: 10pt;color: rgb(200, 80, 255)'>Yaw=4.712</span>");
}

TEST(PlotReadout, HiddenChannelsLeaveTheirBlanks) {
    const std::array<double, 6> values{1, 2, 3, 4, 5, 6};
    // A hidden channel adds no piece but its separating space stays, so six hidden channels leave
    // five spaces.
    EXPECT_EQ(readout_text(values, {}), "     ");
    EXPECT_EQ(readout_text(values, {true, false, true, false, false, false}),
              readout_piece(plot_l, 1) + "  " + readout_piece(plot_f, 3) + "   ");
}

TEST(PlotChannels, NamesAndColours) {
    EXPECT_STREQ(plot_channel_info(plot_lf).name, "LF");
    EXPECT_EQ(plot_channel_info(plot_lf).green, 135);
    EXPECT_STREQ(plot_channel_info(plot_yaw).name, "Yaw");
    EXPECT_THROW(plot_channel_info(6), std::out_of_range);
}

// Each row agrees with itself: its box is named after its channel, its read-out piece shows
// its curve's colour and name, and the beam channels read the scan index of their beam.
TEST(PlotChannels, EachRowAgrees) {
    // The scan indices read by the L, LF, F, RF and R channels; the yaw channel reads no beam.
    const std::optional<std::size_t> beams[] = {340, 270, 180, 90, 20, std::nullopt};
    ASSERT_EQ(std::size(beams), plot_channel_count);
    for (std::size_t c = 0; c < plot_channel_count; ++c) {
        const PlotChannelInfo& row = plot_channels[c];
        std::string lower = row.name;
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // The box name is "plot_cbox_" followed by the lowercase channel name.
        EXPECT_EQ(std::string(row.box), "plot_cbox_" + lower);
        const std::string colour = "color: rgb(" + std::to_string(row.red) + ", " +
                                   std::to_string(row.green) + ", " + std::to_string(row.blue) +
                                   ")'>" + row.name + "=";
        // A piece must contain the row's own rgb colour directly followed by its name and "=",
        // tying the colour to the curve's label.
        EXPECT_NE(readout_piece(c, 0).find(colour), std::string::npos) << row.name;
        EXPECT_EQ(row.beam, beams[c]) << row.name;
    }
}

TEST(PlotFit, ValueRangeWithAMarginOnBothSides) {
    const struct {
        double low, high, bottom, top;
    } cases[] = {
        {0.0, 2.0, -0.1, 2.1},     // 5 % of the range
        {0.1, 6.1, -0.2, 6.4},     // a side beam below the yaw
        {-3.0, -1.0, -3.1, -0.9},  // below zero
        {0.0, 0.0, -0.05, 0.05},   // all curves flat at one value
        {4.712, 4.712, 4.662, 4.762},
    };
    for (const auto& c : cases) {
        // The margin is 5 % of the range on each side: 0.1 to 6.1 spans 6, so 0.3 is added and the
        // result is -0.2 to 6.4. A flat range gets a fixed 0.05 on each side.
        const auto [bottom, top] = fitted_value_range(c.low, c.high);
        EXPECT_NEAR(bottom, c.bottom, 1e-12) << c.low << " " << c.high;
        EXPECT_NEAR(top, c.top, 1e-12) << c.low << " " << c.high;
        EXPECT_LT(bottom, c.low);
        EXPECT_GT(top, c.high);
    }
}

}  // namespace
