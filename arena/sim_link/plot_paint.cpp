#include "sim_link/plot_paint.h"

#include <qcustomplot.h>

#include <QEvent>

namespace station {

namespace {

constexpr const char* direct_paint_name = "station_direct_plot_paint";

// The form makes the plot as the plotting widget itself, so no subclass takes its paint event:
// a filter does, and reaches the widget's protected drawing of its layers and its background
// brush through a class of the widget's own kind.
struct PlotInternals : QCustomPlot {
    static void draw_all(QCustomPlot* plot, QCPPainter* painter) {
        (plot->*&PlotInternals::draw)(painter);
    }
    static const QBrush& background_brush(const QCustomPlot* plot) {
        return plot->*&PlotInternals::mBackgroundBrush;
    }
};

class DirectPaint : public QObject {
public:
    explicit DirectPaint(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        setObjectName(QLatin1String(direct_paint_name));
        plot->installEventFilter(this);
        // Emitted before the plot's children go: a filter deleted with its plot leaves it be.
        connect(plot, &QObject::destroyed, this, [this] { plot_ = nullptr; });
    }
    ~DirectPaint() override {
        if (!plot_) return;
        plot_->removeEventFilter(this);
        plot_->replot();  // its own pictures are drawn again
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != plot_ || event->type() != QEvent::Paint) return false;
        QCPPainter painter(plot_);
        if (!painter.isActive()) return true;
        // As the widget's repaint does, with the layers drawn here instead of its pictures.
        const QBrush& brush = PlotInternals::background_brush(plot_);
        if (brush.style() != Qt::NoBrush) painter.fillRect(plot_->viewport(), brush);
        PlotInternals::draw_all(plot_, &painter);  // layout, background picture, layers
        return true;
    }

private:
    QCustomPlot* plot_;
};

QObject* direct_paint_of(QCustomPlot* plot) {
    return plot->findChild<QObject*>(QLatin1String(direct_paint_name), Qt::FindDirectChildrenOnly);
}

}  // namespace

QObject* paint_plot_directly(QCustomPlot* plot) {
    if (QObject* existing = direct_paint_of(plot)) return existing;
    auto* filter = new DirectPaint(plot);
    plot->update();
    return filter;
}

void show_plot_changes(QCustomPlot* plot) {
    if (direct_paint_of(plot))
        plot->update();
    else
        plot->replot();
}

}  // namespace station
