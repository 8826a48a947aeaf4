/*
 * Per-channel plot state, indexed in the order of telemetry::plot_channels. find_boxes binds each
 * channel's check box and make_curves creates its curve with keys 0 to the history length minus
 * one. On each step the latest values are shifted into the histories and copied into the curves'
 * points in place. show_step and show_waiting_step then paint: at once, or at the contest clock's
 * next tick while it runs.
 */
#include "sim_link/live_plots.h"

#include <qcustomplot.h>

#include <QCheckBox>

#include <stdexcept>

#include "sim_link/plot_paint.h"

namespace station {

void LivePlots::find_boxes(const QWidget& form) {
    // Channel c is row c of the table; the first missing box stops the search with an exception.
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const char* name = telemetry::plot_channels[c].box;
        channels_[c].box = form.findChild<QCheckBox*>(QLatin1String(name));
        if (!channels_[c].box)
            throw std::runtime_error(std::string("the main window has no check box ") + name);
    }
}

std::optional<std::size_t> LivePlots::channel_of_box(const QObject* sender) const {
    if (!sender) return std::nullopt;
    const QString name = sender->objectName();
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (name == QLatin1String(telemetry::plot_channels[c].box)) return c;
    return std::nullopt;
}

void LivePlots::clear_histories() {
    for (Channel& channel : channels_) channel.history.fill(0.0);
}

void LivePlots::make_curves(QCPAxisRect& plot_item) {
    // The keys are set once here; step changes only the values.
    QVector<double> keys(int(telemetry::plot_history_length));
    for (int i = 0; i < keys.size(); ++i) keys[i] = i;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const telemetry::PlotChannelInfo& info = telemetry::plot_channels[c];
        Channel& channel = channels_[c];
        channel.curve =
            new QCPGraph(plot_item.axis(QCPAxis::atBottom), plot_item.axis(QCPAxis::atLeft));
        channel.curve->setPen(QPen(QColor(info.red, info.green, info.blue)));
        channel.curve->setName(QString::fromLatin1(info.name));
        channel.curve->setData(
            keys, QVector<double>(channel.history.begin(), channel.history.end()), true);
    }
}

void LivePlots::step() {
    // Each atomic is read once per step, so a value stored meanwhile waits for the next step.
    for (Channel& channel : channels_) telemetry::shift_in(channel.history, channel.latest.load());
    // Each curve's 50 points in place (keys 0 to 49 stay).
    for (Channel& channel : channels_) {
        if (!channel.curve) continue;
        auto point = channel.curve->data()->begin();
        // Writes the values over the existing points, which assumes the curve still has as many
        // points as the history, as make_curves gave it.
        for (double value : channel.history) (point++)->value = value;
    }
}

std::string LivePlots::readout(std::size_t index) const {
    std::array<double, telemetry::plot_channel_count> values{};
    std::array<bool, telemetry::plot_channel_count> shown{};
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        // at() throws std::out_of_range for an index past the history.
        values[c] = channels_[c].history.at(index);
        // A channel with no bound box counts as not shown.
        shown[c] = channels_[c].box && channels_[c].box->isChecked();
    }
    return telemetry::readout_text(values, shown);
}

void LivePlots::show_step(bool clock_runs) {
    // While the clock runs, the step is only marked; show_waiting_step paints it later.
    if (clock_runs)
        step_waits_ = true;
    else if (plot_)
        show_plot_changes(plot_);
}

void LivePlots::show_waiting_step() {
    if (!step_waits_) return;
    step_waits_ = false;
    if (plot_) show_plot_changes(plot_);
}

}  // namespace station
