#include "picture_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>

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
    setFixedSize(image_.size());
    update();
}

void PictureWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, image_);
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
