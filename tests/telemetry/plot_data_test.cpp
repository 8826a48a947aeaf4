#include <gtest/gtest.h>

#include <limits>

#include "telemetry/plot_data.h"

using namespace telemetry;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlotHistory, ShiftLeftNewestAtTheEnd) {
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
        EXPECT_EQ(index ? static_cast<int>(*index) : -1, c.index) << c.x;
    }
}

TEST(PlotReadout, PiecesInChannelOrderWithThreeDecimals) {
    const std::array<double, 6> values{0, 1.5, kInf, 0.0004, -0.0005, 4.71238};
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
        const auto [bottom, top] = fitted_value_range(c.low, c.high);
        EXPECT_NEAR(bottom, c.bottom, 1e-12) << c.low << " " << c.high;
        EXPECT_NEAR(top, c.top, 1e-12) << c.low << " " << c.high;
        EXPECT_LT(bottom, c.low);
        EXPECT_GT(top, c.high);
    }
}

}  // namespace
