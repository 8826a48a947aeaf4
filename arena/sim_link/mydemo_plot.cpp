// Live sensor plots: six channels of 50 samples, shifted every 20 ms, with a read-out under
// the mouse and a check box per curve.
#include <QCheckBox>

#include <algorithm>

#include "common/guard.h"
#include "menus/form_texts.h"
#include "sim_link/plot_paint.h"
#include "telemetry/plot_data.h"
#include "window/mydemo.h"

namespace {
using History = telemetry::PlotHistory;

// The six channels in channel order.
std::array<History*, telemetry::plot_channel_count> histories(Mydemo& w) {
    return {&w.plot_value_l,  &w.plot_value_lf, &w.plot_value_f,
            &w.plot_value_rf, &w.plot_value_r,  &w.plot_value_yaw};
}

std::array<QCPGraph**, telemetry::plot_channel_count> curves(Mydemo& w) {
    return {&w.plot_plotdataitem_l,  &w.plot_plotdataitem_lf, &w.plot_plotdataitem_f,
            &w.plot_plotdataitem_rf, &w.plot_plotdataitem_r,  &w.plot_plotdataitem_yaw};
}

std::array<QCheckBox*, telemetry::plot_channel_count> boxes(Mydemo& w) {
    return {w.plot_cbox_l,  w.plot_cbox_lf, w.plot_cbox_f,
            w.plot_cbox_rf, w.plot_cbox_r,  w.plot_cbox_yaw};
}

std::array<double, telemetry::plot_channel_count> latest(Mydemo& w) {
    return {w.plot_current_l,  w.plot_current_lf, w.plot_current_f,
            w.plot_current_rf, w.plot_current_r,  w.plot_current_yaw};
}

// Writes a history into its curve's 50 points in place (keys 0 to 49 stay).
void show_history(QCPGraph& curve, const History& history) {
    auto point = curve.data()->begin();
    for (double value : history) (point++)->value = value;
}
}  // namespace

void Mydemo::plot_init() {
    plot_value_init();
    plot_signal_init();
    plot_timer_init();
    plot_ui_plotview();
}

void Mydemo::plot_value_init() {
    for (History* h : histories(*this)) h->fill(0.0);
}

void Mydemo::plot_signal_init() {
    for (QCheckBox* box : boxes(*this))
        connect(box, &QCheckBox::stateChanged, this, &Mydemo::plot_switch);
}

void Mydemo::plot_timer_init() {
    plot_timer = std::make_unique<QTimer>();
    plot_timer->setTimerType(Qt::PreciseTimer);
    connect(plot_timer.get(), &QTimer::timeout, this, &Mydemo::plot_update);
    plot_timer->setInterval(20);
}

void Mydemo::plot_ui_plotview() {
    // Each repaint draws the plot straight onto the window, so a change of the plot (a step,
    // the read-out, a curve shown or hidden) needs a repaint alone.
    station::paint_plot_directly(plotview);
    plotview->setBackground(QBrush(Qt::black));
    // A replot reaches the screen with the window's next repaint, together with whatever else
    // changed, not in a repaint of its own.
    plotview->setPlottingHint(QCP::phImmediateRefresh, false);
    // Nothing is drawn on the overlay layer: without a paint buffer of its own, a replot clears
    // and a repaint blends one buffer, not two.
    if (QCPLayer* overlay = plotview->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    plotview->plotLayout()->clear();
    plotview->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plotview->setMouseTracking(true);
    plot_labelitem =
        new PlotLabelItem(plotview, QString::fromLatin1(station::plot_label_start_text));
    plot_viewbox = new CustomViewbox(plotview);
    plot_plotitem = plot_viewbox;
    // Hidden axes, and with them nothing that a replot would work out for them: no ticks,
    // tick labels or grid.
    for (QCPAxis* axis : plot_plotitem->axes()) {
        axis->setVisible(false);
        axis->setTicks(false);
        axis->setTickLabels(false);
        axis->grid()->setVisible(false);
    }
    plotview->plotLayout()->addElement(0, 0, plot_labelitem);
    plotview->plotLayout()->addElement(1, 0, plot_plotitem);

    QVector<double> keys(int(telemetry::plot_history_length));
    for (int i = 0; i < keys.size(); ++i) keys[i] = i;
    const auto all = histories(*this);
    const auto items = curves(*this);
    for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c) {
        const telemetry::PlotChannelInfo& info = telemetry::plot_channel_info(c);
        auto* curve = new QCPGraph(plot_plotitem->axis(QCPAxis::atBottom),
                                   plot_plotitem->axis(QCPAxis::atLeft));
        curve->setPen(QPen(QColor(info.red, info.green, info.blue)));
        curve->setName(QString::fromLatin1(info.name));
        curve->setData(keys, QVector<double>(all[c]->begin(), all[c]->end()), true);
        *items[c] = curve;
    }
    plot_vline = new QCPItemStraightLine(plotview);
    plot_vline->setClipAxisRect(plot_plotitem);
    for (QCPItemPosition* end : {plot_vline->point1, plot_vline->point2})
        end->setAxes(plot_plotitem->axis(QCPAxis::atBottom), plot_plotitem->axis(QCPAxis::atLeft));
    plot_vline->point1->setCoords(0, 0);
    plot_vline->point2->setCoords(0, 1);
    plot_vline->setPen(QPen(QColor(200, 200, 200)));
    plot_viewbox->follow_items();
    connect(plotview, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { plot_vline_callback(event->position()); });
    plotview->replot();
}

void Mydemo::plot_update() {
    common::guard("plot_update", [&] {
        const auto values = latest(*this);
        const auto all = histories(*this);
        for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c)
            telemetry::shift_in(*all[c], values[c]);
        const auto items = curves(*this);
        for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c)
            show_history(**items[c], *all[c]);
        plot_viewbox->follow_items();
        // While the contest clock runs, its next tick (at most 10 ms away) shows the step, in
        // the same repaint as the clock's labels; the plot is drawn in that repaint.
        if (timer_timer && timer_timer->isActive())
            plot_replot_waits = true;
        else
            station::show_plot_changes(plotview);
    });
}

void Mydemo::plot_show_waiting_step() {
    if (!plot_replot_waits) return;
    plot_replot_waits = false;
    station::show_plot_changes(plotview);
}

void Mydemo::plot_vline_callback(const QPointF& pointf) {
    common::guard("plot_vline_callback", [&] {
        const double x = plot_viewbox->axis(QCPAxis::atBottom)->pixelToCoord(pointf.x());
        const auto index = telemetry::readout_index(x);
        if (!index) return;
        std::array<double, telemetry::plot_channel_count> values{};
        std::array<bool, telemetry::plot_channel_count> shown{};
        const auto all = histories(*this);
        const auto checks = boxes(*this);
        for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c) {
            values[c] = all[c]->at(*index);
            shown[c] = checks[c]->isChecked();
        }
        plot_labelitem->setText(QString::fromStdString(telemetry::readout_text(values, shown)));
        plot_vline->point1->setCoords(x, 0);
        plot_vline->point2->setCoords(x, 1);
        station::show_plot_changes(plotview);
    });
}

void Mydemo::plot_switch(int flag) {
    common::guard("plot_switch", [&] {
        const auto checks = boxes(*this);
        const auto box = std::find(checks.begin(), checks.end(), sender());
        if (box == checks.end()) return;
        (*curves(*this)[static_cast<std::size_t>(box - checks.begin())])->setVisible(flag != 0);
        station::show_plot_changes(plotview);
    });
}

// The main window has no camera view to build it in.
void Mydemo::plot_ui_cameraview() {
    common::report_error("plot_ui_cameraview", "the main window has no camera view");
}
