/*
 * Two pieces for a QCustomPlot: a label that draws centred rich text as an element of the plot's
 * layout, and an axis rectangle that can refit its axes to the finite points of its visible
 * curves. The label keeps its text in a text document; draw centres it and the size hints report
 * its size plus margins. The viewbox refits on follow_items only while `following` is set, and
 * every mouse path shown here clears that flag. A press, a move past 2 pixels and the release
 * together tell a click from a drag; a right click refits once.
 */
#include "plot_items.h"

#include <QAbstractTextDocumentLayout>

#include <algorithm>
#include <cmath>

#include "telemetry/plot_data.h"

namespace {
const QColor label_text_colour(200, 200, 200);
}

PlotLabelItem::PlotLabelItem(QCustomPlot* plot, const QString& text) : QCPLayoutElement(plot) {
    // The 2-pixel margin is part of document.size(), so both the centring and the size hints
    // include it.
    document.setDocumentMargin(2);
    setText(text);
}

void PlotLabelItem::setText(const QString& text) {
    html = text;
    document.setHtml(text);
    // A queued replot waits for the event loop, so several text changes in one pass cost one
    // repaint; with no parent plot the text is only stored.
    if (mParentPlot) mParentPlot->replot(QCustomPlot::rpQueuedReplot);
}

void PlotLabelItem::draw(QCPPainter* painter) {
    const QSizeF size = document.size();
    painter->save();
    // Centred in the layout rectangle: with a rectangle 100 wide and text 40 wide, the text starts
    // 30 pixels in.
    painter->translate(mRect.left() + (mRect.width() - size.width()) / 2,
                       mRect.top() + (mRect.height() - size.height()) / 2);
    QAbstractTextDocumentLayout::PaintContext context;
    // The palette's text colour is used for any text the HTML does not colour itself.
    context.palette.setColor(QPalette::Text, label_text_colour);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize PlotLabelItem::minimumOuterSizeHint() const {
    const QSize size = document.size().toSize();
    return QSize(size.width() + mMargins.left() + mMargins.right(),
                 size.height() + mMargins.top() + mMargins.bottom());
}

QSize PlotLabelItem::maximumOuterSizeHint() const {
    // Any width, but only the text's height, so the layout gives the label one row of its own
    // height.
    return QSize(QWIDGETSIZE_MAX, minimumOuterSizeHint().height());
}

CustomViewbox::CustomViewbox(QCustomPlot* plot) : QCPAxisRect(plot, true) {}

void CustomViewbox::mouseClickEvent(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    following = false;
    fit_to_shown_curves();
    // The x range is fixed to the 50 sample positions and replaces the fitted one.
    axis(QCPAxis::atBottom)->setRange(0, 50);
    mParentPlot->replot(QCustomPlot::rpQueuedReplot);
}

void CustomViewbox::follow_items() {
    // Called on each refresh; after a pan, a wheel turn or a right click it no longer moves the
    // axes.
    if (following) fit_to_shown_curves();
}

// Over the finite points of the shown curves (a beam without echo reads infinity).
void CustomViewbox::fit_to_shown_curves() {
    // If no visible curve has a finite point, low stays infinite and high stays minus infinite, so
    // neither axis changes.
    double low[2] = {qInf(), qInf()}, high[2] = {-qInf(), -qInf()};
    for (QCPGraph* curve : graphs()) {
        if (!curve->visible()) continue;
        for (const QCPGraphData& point : *curve->data()) {
            if (!std::isfinite(point.key) || !std::isfinite(point.value)) continue;
            const double xy[2] = {point.key, point.value};
            for (int i = 0; i < 2; ++i) {
                low[i] = std::min(low[i], xy[i]);
                high[i] = std::max(high[i], xy[i]);
            }
        }
    }
    QCPAxis* const axes[2] = {axis(QCPAxis::atBottom), axis(QCPAxis::atLeft)};
    // Strictly less: a single x value would give an empty range, so x is then left alone.
    if (low[0] < high[0]) axes[0]->setRange(low[0], high[0]);  // the samples' x = 0 to 49
    if (low[1] <= high[1]) {  // with a margin, so that the lowest and highest curves show
        const auto [bottom, top] = telemetry::fitted_value_range(low[1], high[1]);
        axes[1]->setRange(bottom, top);
    }
}

void CustomViewbox::mousePressEvent(QMouseEvent* event, const QVariant& details) {
    // Cleared here so the release can tell a click from a drag.
    moved = false;
    QCPAxisRect::mousePressEvent(event, details);  // a left press starts a pan
    // Accepting the press makes this element receive the following move and release events.
    event->accept();
}

void CustomViewbox::mouseMoveEvent(QMouseEvent* event, const QPointF& startPos) {
    // A movement of at most 2 pixels still counts as a click: an offset of (1, 1) has length 2 and
    // is not more than 2.
    if ((event->pos() - startPos.toPoint()).manhattanLength() > 2) {
        moved = true;
        // Only a left drag pans, so only it stops following; a drag with another button still
        // marks `moved` and so cancels the click.
        if (event->buttons() & Qt::LeftButton) following = false;
    }
    QCPAxisRect::mouseMoveEvent(event, startPos);
}

void CustomViewbox::mouseReleaseEvent(QMouseEvent* event, const QPointF& startPos) {
    QCPAxisRect::mouseReleaseEvent(event, startPos);
    if (!moved) mouseClickEvent(event->button());
}

void CustomViewbox::wheelEvent(QWheelEvent* event) {
    // Without this the next refresh would undo the user's zoom.
    following = false;
    QCPAxisRect::wheelEvent(event);
}
