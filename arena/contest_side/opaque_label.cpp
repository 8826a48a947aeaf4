#include "contest_side/opaque_label.h"

#include "contest_side/digit_label.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace station {

namespace {

// Fills its label after the label's first paint, then goes.
class FillAfterPaint : public QObject {
public:
    FillAfterPaint(QLabel* label, bool keep_size)
        : QObject(label), label_(label), keep_size_(keep_size) {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint) {
            label_->removeEventFilter(this);
            // After the paint and the flush of the window that it belongs to.
            QTimer::singleShot(0, this, [this] {
                if (label_) {
                    fill_like_background(label_);
                    if (keep_size_) keep_laid_out_size(label_);
                    paint_digits_laid_out_once(label_);
                }
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QLabel> label_;
    bool keep_size_;
};

}  // namespace

void fill_like_background(QLabel* label) {
    QWidget* window = label->window();
    window->ensurePolished();
    label->ensurePolished();  // the style sheet's polish would undo a fill set before it
    for (QWidget* w = label->parentWidget(); w; w = w->parentWidget())
        if (w->layout()) w->layout()->activate();
    if (label->autoFillBackground() || label->size().isEmpty()) return;

    // What the window shows there now, the label still see-through: the four inner corners
    // lie inside the frame and away from the centred text.
    const QImage shown = window->grab(QRect(label->mapTo(window, QPoint(0, 0)), label->size()))
                             .toImage()
                             .scaled(label->size());
    const int in = label->frameWidth() + 1;
    const int right = label->width() - 1 - in, bottom = label->height() - 1 - in;
    if (right <= in || bottom <= in) return;
    const QRgb colour = shown.pixel(in, in);
    if (shown.pixel(right, in) != colour || shown.pixel(in, bottom) != colour ||
        shown.pixel(right, bottom) != colour)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, label->backgroundRole(), QColor(colour));
    palette.setColor(QPalette::Inactive, label->backgroundRole(), QColor(colour));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

void keep_laid_out_size(QLabel* label) {
    for (QWidget* w = label->parentWidget(); w; w = w->parentWidget())
        if (w->layout()) w->layout()->activate();
    label->setFixedSize(label->size());
}

void fill_like_background_once_painted(QLabel* label, bool keep_size) {
    new FillAfterPaint(label, keep_size);
}

}  // namespace station
