#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace telemetry {

// The six plot channels, always in this order.
enum PlotChannel : std::size_t { plot_l, plot_lf, plot_f, plot_rf, plot_r, plot_yaw };
inline constexpr std::size_t plot_channel_count = 6;

struct PlotChannelInfo {
    const char* name;      // curve name: "L", "LF", "F", "RF", "R", "Yaw"
    int red, green, blue;  // curve colour
};
const PlotChannelInfo& plot_channel_info(std::size_t channel);

// One history: 50 samples, entry 0 the oldest, entry 49 the newest.
inline constexpr std::size_t plot_history_length = 50;
using PlotHistory = std::array<double, plot_history_length>;

// Drops the oldest sample and stores `latest` (unchanged, infinity included) at the end.
void shift_in(PlotHistory& history, double latest);

// The sample index that a read-out at view x shows: x truncated toward zero when that is 1
// to 49; nothing for 0, for 50 and beyond, below 0, and for x not a finite number.
std::optional<std::size_t> readout_index(double x);

// One channel's read-out piece, its value with three decimals ("inf" for infinity).
std::string readout_piece(std::size_t channel, double value);

// The six pieces joined by single blanks, an empty text for a channel not shown (its
// blanks remain: all six hidden give five blanks).
std::string readout_text(const std::array<double, plot_channel_count>& values,
                         const std::array<bool, plot_channel_count>& shown);

// The value range that a fit shows for curves from `low` to `high`: a margin of 5 % of
// the range on either side (0.05 when all values are equal), so that no curve lies on the
// clip edge of the plot.
inline constexpr double fit_margin_share = 0.05;
inline constexpr double fit_flat_margin = 0.05;
std::pair<double, double> fitted_value_range(double low, double high);

}  // namespace telemetry
