#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "telemetry/robot_readings.h"

namespace telemetry {

// One plot channel: its curve's name and colour, what it shows, its check box (by object
// name) and the head of its read-out piece, up to the value.
struct PlotChannelInfo {
    const char* name;                 // curve name
    int red, green, blue;             // curve colour
    std::optional<std::size_t> beam;  // the scan index of its laser beam; none: the heading
    const char* box;                  // object name of its check box in the main window form
    const char* readout_head;         // L and LF have a blank after "10pt;", the others none
};

// The six plot channels, in channel order. Every per-channel array is sized by this table.
inline constexpr PlotChannelInfo plot_channels[] = {
    {"L", 255, 0, 0, beam_index_l, "plot_cbox_l",
     "<span style='font-size: 10pt; color: rgb(255, 0, 0)'>L="},
    {"LF", 255, 135, 80, beam_index_lf, "plot_cbox_lf",
     "<span style='font-size: 10pt; color: rgb(255, 135, 80)'>LF="},
    {"F", 255, 255, 0, beam_index_f, "plot_cbox_f",
     "<span style='font-size: 10pt;color: rgb(255, 255, 0)'>F="},
    {"RF", 0, 255, 0, beam_index_rf, "plot_cbox_rf",
     "<span style='font-size: 10pt;color: rgb(0, 255, 0)'>RF="},
    {"R", 0, 255, 255, beam_index_r, "plot_cbox_r",
     "<span style='font-size: 10pt;color: rgb(0, 255, 255)'>R="},
    {"Yaw", 200, 80, 255, std::nullopt, "plot_cbox_yaw",
     "<span style='font-size: 10pt;color: rgb(200, 80, 255)'>Yaw="},
};
inline constexpr std::size_t plot_channel_count = std::size(plot_channels);

// The channels by name, as indices into the table.
enum PlotChannel : std::size_t { plot_l, plot_lf, plot_f, plot_rf, plot_r, plot_yaw };
static_assert(plot_yaw + 1 == plot_channel_count, "one row of plot_channels for each channel");

constexpr bool plot_channel_rows_complete() {
    for (const PlotChannelInfo& c : plot_channels)
        if (!c.name || !c.box || !c.readout_head) return false;
    return true;
}
static_assert(plot_channel_rows_complete(), "a row of plot_channels lacks a text");

// Checked access: throws std::out_of_range for a channel that does not exist.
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
