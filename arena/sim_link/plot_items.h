#pragma once

// The two items of the live plots that the plotting widget lacks: a label that shows rich
// text (several colours in one line) and the view box with its own click handling.

#include <qcustomplot.h>

#include <QImage>
#include <QString>
#include <QTextDocument>

// A layout element that shows rich text (HTML spans), centred in its cell. On the screen the
// text is laid out and drawn once into a picture that each drawing of the plot copies, until
// the text, the place or the painter's hints change; exports draw it directly.
class PlotLabelItem : public QCPLayoutElement {
    Q_OBJECT

public:
    PlotLabelItem(QCustomPlot* plot, const QString& html);

    void setText(const QString& html);
    QString text() const { return html; }

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;

private:
    void draw_document(QPainter* painter, const QPointF& origin);

    QString html;
    QTextDocument document;
    // The picture: the text drawn at `picture_offset` (device pixels, the part of its place
    // below a whole pixel, plus a margin), for that ratio and those hints.
    QImage picture;
    QPointF picture_offset;
    qreal picture_ratio = 0;
    QPainter::RenderHints picture_hints;
};

// The plot's view box. Until the user pans, zooms or right-clicks it follows the extent of
// the curves that it shows. A right-click fits the view once to those curves and then sets
// the horizontal range to 0 to 50; other clicks do nothing, and no context menu opens.
class CustomViewbox : public QCPAxisRect {
    Q_OBJECT

public:
    explicit CustomViewbox(QCustomPlot* plot);

    // The click handler (a press and a release without a movement in between).
    void mouseClickEvent(Qt::MouseButton button);
    // Fits the view to the shown curves while no pan, zoom or right-click has set it.
    void follow_items();
    bool follows_items() const { return following; }

protected:
    void mousePressEvent(QMouseEvent* event, const QVariant& details) override;
    void mouseMoveEvent(QMouseEvent* event, const QPointF& startPos) override;
    void mouseReleaseEvent(QMouseEvent* event, const QPointF& startPos) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fit_to_shown_curves();

    bool following = true;
    bool moved = false;
};
