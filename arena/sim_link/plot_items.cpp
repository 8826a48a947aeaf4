/*
 * Draws the live plots' rich-text labels and runs their view box. PlotLabelItem keeps its HTML in
 * a QTextDocument. On screen it copies a cached image of the text, which it renders again only
 * when the text, the sub-pixel place, the pixel ratio or the render hints change; setText empties
 * the cache and asks station::show_plot_changes for a repaint. CustomViewbox fits its axes to the
 * shown curves while `following` holds, and a pan, wheel zoom or right-click clears it. Press,
 * move and release together decide whether a release counts as a click.
 */
#include "sim_link/plot_items.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "sim_link/plot_paint.h"
#include "telemetry/plot_data.h"

namespace {
const QColor label_text_colour(200, 200, 200);
constexpr int picture_margin = 4;  // device pixels around the text's box, for overhangs
}  // namespace

PlotLabelItem::PlotLabelItem(QCustomPlot* plot, const QString& text) : QCPLayoutElement(plot) {
    document.setDocumentMargin(2);
    setText(text);
}

void PlotLabelItem::setText(const QString& text) {
    html = text;
    document.setHtml(text);
    picture = QImage();
    if (mParentPlot) station::show_plot_changes(mParentPlot);
}

void PlotLabelItem::draw(QCPPainter* painter) {
    const QSizeF size = document.size();
    const QPointF origin(mRect.left() + (mRect.width() - size.width()) / 2,
                         mRect.top() + (mRect.height() - size.height()) / 2);
    // The cached image is made in device pixels for an untransformed painter, so exports (no
    // caching) and transformed painters lay out and draw the text each time.
    if (painter->modes().testFlag(QCPPainter::pmNoCaching) || !painter->transform().isIdentity())
        return draw_document(painter, origin);
    // The picture keeps the text's offset from the pixel grid, so that a copy at a whole pixel
    // gives the same pixels as drawing the text there.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QPointF device = origin * ratio;
    // Worked example: ratio 2 and origin (10.3, 5.25) give device (20.6, 10.5), whole (16, 6) and
    // offset (4.6, 4.5); the image is then drawn at (8, 3) logical, and the text inside it at
    // (2.3, 2.25), which lands back on (10.3, 5.25).
    const QPoint whole(qFloor(device.x()) - picture_margin, qFloor(device.y()) - picture_margin);
    const QPointF offset = device - QPointF(whole);
    // The offset is compared exactly, so a label that moves by any fraction of a pixel renders its
    // image again.
    if (picture.isNull() || offset != picture_offset || ratio != picture_ratio ||
        painter->renderHints() != picture_hints) {
        // Width and height are the offset plus the text's device size, rounded up, plus the margin
        // on the far side, so an overhang on either side stays inside the image.
        picture = QImage(QSize(qCeil(offset.x() + size.width() * ratio) + picture_margin,
                               qCeil(offset.y() + size.height() * ratio) + picture_margin),
                         QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter on the image works in logical units, which is why the
        // text is drawn at offset / ratio.
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter on_picture(&picture);
        on_picture.setRenderHints(painter->renderHints());
        draw_document(&on_picture, offset / ratio);
        picture_offset = offset;
        picture_ratio = ratio;
        picture_hints = painter->renderHints();
    }
    painter->drawImage(QPointF(whole) / ratio, picture);
}

void PlotLabelItem::draw_document(QPainter* painter, const QPointF& origin) {
    painter->save();
    painter->translate(origin);
    QAbstractTextDocumentLayout::PaintContext context;
    // The palette's Text colour is the default for text that sets no colour of its own; spans with
    // their own colours keep them.
    context.palette.setColor(QPalette::Text, label_text_colour);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize PlotLabelItem::minimumOuterSizeHint() const {
    // The document's size includes the margin of 2 set in the constructor, so this hint is the
    // text, that margin and the element's margins.
    const QSize size = document.size().toSize();
    return QSize(size.width() + mMargins.left() + mMargins.right(),
                 size.height() + mMargins.top() + mMargins.bottom());
}

QSize PlotLabelItem::maximumOuterSizeHint() const {
    // Any width but a fixed height: the layout may widen the cell, and draw centres the text in
    // it.
    return QSize(QWIDGETSIZE_MAX, minimumOuterSizeHint().height());
}

CustomViewbox::CustomViewbox(QCustomPlot* plot) : QCPAxisRect(plot, true) {}

void CustomViewbox::mouseClickEvent(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    // Clearing `following` first keeps follow_items from undoing the ranges set below.
    following = false;
    fit_to_shown_curves();
    axis(QCPAxis::atBottom)->setRange(0, 50);
    station::show_plot_changes(mParentPlot);
}

// Nothing in this class sets `following` back to true, so after the first pan, wheel zoom or
// right-click this does nothing.
void CustomViewbox::follow_items() {
    if (following) fit_to_shown_curves();
}

// Over the finite points of the shown curves (a beam without echo reads infinity).
void CustomViewbox::fit_to_shown_curves() {
    // Starting from +inf and -inf means that, when no shown curve has a finite point, low stays
    // above high and neither axis changes.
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
    // The x range needs a real span, because a single key would give an empty range; the y range
    // accepts low == high and hands it to fitted_value_range.
    if (low[0] < high[0]) axes[0]->setRange(low[0], high[0]);  // the samples' x = 0 to 49
    if (low[1] <= high[1]) {  // with a margin, so that the lowest and highest curves show
        const auto [bottom, top] = telemetry::fitted_value_range(low[1], high[1]);
        axes[1]->setRange(bottom, top);
    }
}

void CustomViewbox::mousePressEvent(QMouseEvent* event, const QVariant& details) {
    // Each press starts as a possible click until a move goes past the threshold.
    moved = false;
    QCPAxisRect::mousePressEvent(event, details);  // a left press starts a pan
    // Accepted for every button, not only for the left-press pan, so that the plot passes this
    // press's move and release back to the view box, and a right-click reaches mouseReleaseEvent.
    event->accept();
}

void CustomViewbox::mouseMoveEvent(QMouseEvent* event, const QPointF& startPos) {
    // Manhattan threshold of 2 pixels: a move of (1, 1) still counts as a click, (2, 1) does not.
    // Only a left drag (a pan) stops following.
    if ((event->pos() - startPos.toPoint()).manhattanLength() > 2) {
        moved = true;
        if (event->buttons() & Qt::LeftButton) following = false;
    }
    QCPAxisRect::mouseMoveEvent(event, startPos);
}

void CustomViewbox::mouseReleaseEvent(QMouseEvent* event, const QPointF& startPos) {
    QCPAxisRect::mouseReleaseEvent(event, startPos);
    // The base ends any pan first; a release after movement is not a click.
    if (!moved) mouseClickEvent(event->button());
}

void CustomViewbox::wheelEvent(QWheelEvent* event) {
    // A wheel zoom sets the view by hand, so following stops.
    following = false;
    QCPAxisRect::wheelEvent(event);
}
