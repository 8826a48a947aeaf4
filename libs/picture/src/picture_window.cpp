#include "picture_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>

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
    image_ = image;
    if (size() != image_.size() || minimumSize() != maximumSize()) setFixedSize(image_.size());
    update();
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
    const int band = std::clamp(0xffff / std::max(1, area.width()), 1, 64);
    for (int y = area.top(); y <= area.bottom(); y += band) {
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
    if (!text.isEmpty() && text.at(0).unicode() >= 32) return text.at(0).unicode();
    return qtKey & 0xffff;
}

}  // namespace picture::detail
