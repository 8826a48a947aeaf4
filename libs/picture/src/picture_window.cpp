/*
 * Shows a QImage in a top-level Qt window and reports its key presses, closing and moves as
 * signals carrying the window's name. setImage stores the picture and calls fit, which fixes the
 * client size to the picture's, shrunk to the screen's available area. When placeAt has given the
 * window a point, fit also moves it there, clear of the shared keepClear() rectangle; placeAgain
 * repeats that after the rectangle changes. paintEvent draws the picture unscaled when the window
 * matches its size, and scaled otherwise.
 */
#include "picture_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <screens/screen_fit.h>
#include <screens/window_place.h>

#include <algorithm>

namespace picture::detail {

PictureWindow::PictureWindow(const std::string& name) : name_(name) {
    setWindowTitle(QString::fromStdString(name));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(320, 240);
}

void PictureWindow::setImage(const QImage& image) {
    // Unequal minimum and maximum sizes mean setFixedSize has not run yet, so a new window is
    // fitted even for a picture of unchanged size.
    const bool resized = image.size() != image_.size() || minimumSize() != maximumSize();
    image_ = image;
    if (resized) fit();
    update();
}

QRect& PictureWindow::keepClear() {
    // One rectangle shared by every PictureWindow, so all of them keep clear of the same area.
    static QRect rect;
    return rect;
}

void PictureWindow::placeAt(const QPoint& place) {
    place_ = place;
    placed_ = true;
    fit();
}

void PictureWindow::placeAgain() {
    if (placed_) fit();
}

void PictureWindow::fit() {
    const QSize picture = image_.isNull() ? size() : image_.size();
    // The window system's border; a 1000x800 frame around a 980x770 client area gives 20x30.
    const QSize margins = frameGeometry().size() - size();
    const QPoint at = placed_ ? place_ : frameGeometry().topLeft();
    QRect frame(at, picture + margins);
    if (QScreen* screen = screens::screen_at(at)) {
        const QRect available = screen->availableGeometry();
        if (placed_) {
            frame = screens::place_clear_of(frame, {available}, {keepClear()}, QSize(), true);
        } else {
            // Where the window system puts it, only no larger than the screen.
            frame.setSize(screens::place_clear_of(QRect(available.topLeft(), frame.size()),
                                                  {available}, {}, QSize(), true)
                              .size());
        }
    }
    // Only the client area is fixed; a screen smaller than the picture leaves a size that
    // paintEvent then scales to.
    setFixedSize(frame.size() - margins);
    if (placed_) move(frame.topLeft());
}

// Drawn in bands of fewer than 2^16 pixels: Qt hands larger draws and conversions to its
// thread pool, and waking its threads for every frame costs more than the draw itself.
void PictureWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    if (image_.isNull()) {
        painter.fillRect(area, Qt::black);
        return;
    }
    if (size() != image_.size()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
        return;
    }
    // Rows per band, so a band stays under 65536 pixels: width 2000 gives 32 rows (64000 pixels),
    // and width 640 gives 102, capped to 64.
    const int band = std::clamp(0xffff / std::max(1, area.width()), 1, 64);
    for (int y = area.top(); y <= area.bottom(); y += band) {
        // The last band is cut short at the area's bottom row.
        const QRect part(area.left(), y, area.width(), std::min(band, area.bottom() + 1 - y));
        painter.drawImage(part.topLeft(), image_, part);
    }
}

void PictureWindow::keyPressEvent(QKeyEvent* event) {
    emit keyPressed(keyCode(event->key(), event->text()));
}

void PictureWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed(name_);
}

void PictureWindow::moveEvent(QMoveEvent*) {
    const QPoint p = frameGeometry().topLeft();
    emit moved(name_, p.x(), p.y());
}

// Named keys give their ASCII control codes; Space and Delete give 32 and 127.
int keyCode(int qtKey, const QString& text) {
    switch (qtKey) {
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_Delete:
            return 127;
        default:
            break;
    }
    // A printable first character (code 32 or above) gives its UTF-16 code; otherwise the low 16
    // bits of the Qt key code.
    if (!text.isEmpty() && text.at(0).unicode() >= 32) return text.at(0).unicode();
    return qtKey & 0xffff;
}

}  // namespace picture::detail
