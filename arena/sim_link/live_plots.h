#pragma once

// The live sensor plots' own state, one entry for each channel of the channel table: the
// latest value (stored on the ROS 2 spin thread), the history, the curve and the check box;
// and a step of the plots that waits to be shown with the contest clock's next tick.

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "telemetry/plot_data.h"

class QCheckBox;
class QCPAxisRect;
class QCPGraph;
class QCustomPlot;
class QObject;
class QWidget;

namespace station {

class LivePlots {
public:
    // A channel's latest value: stored whole on the spin thread, read whole on the GUI
    // thread. The other entries are touched on the GUI thread only.
    std::atomic<double>& latest(std::size_t channel) { return channels_.at(channel).latest; }
    const telemetry::PlotHistory& history(std::size_t channel) const {
        return channels_.at(channel).history;
    }
    // The curve that draws the channel's history (it belongs to the plot); none until
    // make_curves.
    QCPGraph* const& curve(std::size_t channel) const { return channels_.at(channel).curve; }
    QCheckBox* box(std::size_t channel) const { return channels_.at(channel).box; }

    // Finds each channel's check box in `form` by the object name of the table; throws
    // (std::runtime_error), naming the box, when one is missing.
    void find_boxes(const QWidget& form);
    // The channel whose check box is `sender`, by its object name.
    std::optional<std::size_t> channel_of_box(const QObject* sender) const;

    void clear_histories();  // 50 zeros each
    // One curve for each channel on `plot_item`, in channel order: its history over x = 0 to
    // 49, in its colour, with its name.
    void make_curves(QCPAxisRect& plot_item);
    // The tick: each latest value, read once, goes into its history, and each curve shows its
    // own history (hidden curves too).
    void step();
    // The read-out of sample `index` (1 to 49): each channel's piece, an empty one where its
    // box is not checked.
    std::string readout(std::size_t index) const;

    // Steps are shown in `plot`.
    void show_in(QCustomPlot* plot) { plot_ = plot; }
    // Shows the last step at once or, while the contest clock runs (`clock_runs`), at its next
    // tick, in the same repaint as the clock's labels.
    void show_step(bool clock_runs);
    void show_waiting_step();  // the clock's tick, and Stop
    bool step_waits() const { return step_waits_; }

private:
    struct Channel {
        std::atomic<double> latest{0.0};
        telemetry::PlotHistory history{};
        QCPGraph* curve = nullptr;
        QCheckBox* box = nullptr;
    };
    std::array<Channel, telemetry::plot_channel_count> channels_;
    QCustomPlot* plot_ = nullptr;
    bool step_waits_ = false;
};

}  // namespace station
