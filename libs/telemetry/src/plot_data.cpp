/*
 * Feeds the plot. Each new sample shifts a channel's history by one. A view position picks the
 * sample the read-out shows, and the read-out is built from each channel's head in plot_channels
 * plus the value.
 */
#include "telemetry/plot_data.h"

#include <algorithm>
#include <stdexcept>

#include "common/number_text.h"

namespace telemetry {

namespace {

void check_channel(std::size_t channel) {
    if (channel >= plot_channel_count)
        throw std::out_of_range("plot channel " + std::to_string(channel) + " does not exist");
}

}  // namespace

const PlotChannelInfo& plot_channel_info(std::size_t channel) {
    check_channel(channel);
    return plot_channels[channel];
}

void shift_in(PlotHistory& history, double latest) {
    std::copy(history.begin() + 1, history.end(), history.begin());
    history.back() = latest;
}

std::optional<std::size_t> readout_index(double x) {
    // The range test is negated so that NaN, which fails every comparison, also gives nothing; x =
    // 49.9 gives index 49.
    if (!(x >= 1.0 && x < static_cast<double>(plot_history_length))) return std::nullopt;
    return static_cast<std::size_t>(x);
}

std::string readout_piece(std::size_t channel, double value) {
    check_channel(channel);
    return plot_channels[channel].readout_head + common::fixed_text(value, 3) + "</span>";
}

std::string readout_text(const std::array<double, plot_channel_count>& values,
                         const std::array<bool, plot_channel_count>& shown) {
    std::string text;
    for (std::size_t i = 0; i < plot_channel_count; ++i) {
        if (i > 0) text += ' ';
        if (shown[i]) text += readout_piece(i, values[i]);
    }
    return text;
}

std::pair<double, double> fitted_value_range(double low, double high) {
    // Example: low 2 and high 4 give margin 0.1 and a range of 1.9 to 4.1. When high is not above
    // low (equal or reversed), the flat margin is used.
    const double margin = high > low ? (high - low) * fit_margin_share : fit_flat_margin;
    return {low - margin, high + margin};
}

}  // namespace telemetry
