// Live sensor plots: six channels of 50 samples, shifted every 20 ms, with a read-out under
// the mouse and a check box per curve.
#include <QCheckBox>

#include "common/guard.h"
#include "menus/form_texts.h"
#include "sim_link/plot_paint.h"
#include "telemetry/plot_data.h"
#include "window/mydemo.h"

void Mydemo::plot_init() {
    plot_value_init();
    plot_signal_init();
    plot_timer_init();
    plot_ui_plotview();
}

void Mydemo::plot_value_init() { live_plots.clear_histories(); }

void Mydemo::plot_signal_init() {
    live_plots.find_boxes(*this);
    for (std::size_t c = 0; c < telemetry::plot_channel_count; ++c)
        connect(live_plots.box(c), &QCheckBox::stateChanged, this, &Mydemo::plot_switch);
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

    live_plots.make_curves(*plot_plotitem);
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
    live_plots.show_in(plotview);
    plotview->replot();
}

void Mydemo::plot_update() {
    common::guard("plot_update", [&] {
        live_plots.step();
        plot_viewbox->follow_items();
        live_plots.show_step(timer_timer && timer_timer->isActive());
    });
}

void Mydemo::plot_vline_callback(const QPointF& pointf) {
    common::guard("plot_vline_callback", [&] {
        const double x = plot_viewbox->axis(QCPAxis::atBottom)->pixelToCoord(pointf.x());
        const auto index = telemetry::readout_index(x);
        if (!index) return;
        plot_labelitem->setText(QString::fromStdString(live_plots.readout(*index)));
        plot_vline->point1->setCoords(x, 0);
        plot_vline->point2->setCoords(x, 1);
        station::show_plot_changes(plotview);
    });
}

void Mydemo::plot_switch(int flag) {
    common::guard("plot_switch", [&] {
        const auto channel = live_plots.channel_of_box(sender());
        if (!channel) return;
        live_plots.curve(*channel)->setVisible(flag != 0);
        station::show_plot_changes(plotview);
    });
}

// The main window has no camera view to build it in.
void Mydemo::plot_ui_cameraview() {
    common::report_error("plot_ui_cameraview", "the main window has no camera view");
}
