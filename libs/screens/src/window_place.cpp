/*
 * Places top-level windows on screen clear of other windows, and turns rectangles into text and
 * back. place_window turns the client size into a frame size with the margins known so far, fits
 * that frame on the screen under the requested point, and applies it. ClearOfWindow repeats this
 * at each show of a dialog, keeping clear of one window. PlaceAgain calls a callback once after
 * the window manager has framed the window, and only if the framed window no longer fits its
 * screen.
 */
#include "screens/window_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <utility>

#include "screens/screen_fit.h"

namespace screens {

QScreen* screen_at(const QPoint& point) {
    // No screen holds the point: the primary screen, which can itself be null.
    if (QScreen* s = QGuiApplication::screenAt(point)) return s;
    return QGuiApplication::primaryScreen();
}

QRect place_window(QWidget& window, const QPoint& place, const std::vector<QRect>& keep_clear) {
    // The frame's margins where the window system has told them (none before the first show).
    const QSize margins = window.frameGeometry().size() - window.size();
    const QRect wanted(place, window.size() + margins);
    QScreen* screen = screen_at(place);
    const QRect frame = screen ? place_clear_of(wanted, {screen->availableGeometry()}, keep_clear,
                                                window.minimumSize() + margins)
                               : wanted;
    // The widget is sized without its frame, so the margins are taken off again.
    window.resize(frame.size() - margins);
    window.move(frame.topLeft());
    return frame;
}

namespace {

class ClearOfWindow : public QObject {
public:
    ClearOfWindow(QWidget& dialog, const QPoint& place, QWidget& window)
        : QObject(&dialog), place_(place), window_(&window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the window is gone, showing the dialog places nothing.
        if (event->type() != QEvent::Show || !window_) return false;
        auto* dialog = static_cast<QWidget*>(watched);
        // The first show starts from the requested place; later ones start from where the dialog
        // stands, so a move by the user is kept.
        const QPoint from = shown_ ? dialog->frameGeometry().topLeft() : place_;
        shown_ = true;
        place_window(*dialog, from,
                     window_->isVisible() ? std::vector<QRect>{window_->frameGeometry()}
                                          : std::vector<QRect>{});
        return false;
    }

private:
    QPoint place_;
    QPointer<QWidget> window_;
    bool shown_ = false;
};

}  // namespace

namespace {

class PlaceAgain : public QObject {
public:
    PlaceAgain(QWidget& window, std::function<void()> again)
        : QObject(&window), again_(std::move(again)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::Move && t != QEvent::Resize && t != QEvent::Show) return false;
        auto* window = static_cast<QWidget*>(watched);
        // Waits until the window manager has framed the window, seen as a frame differing from the
        // geometry.
        if (!window->isVisible() || window->frameGeometry() == window->geometry()) return false;
        QScreen* screen = window->screen();
        // Moved to a local before the filter is removed and deleted, so the callback runs at most
        // once and outlives this object.
        std::function<void()> again = std::move(again_);
        window->removeEventFilter(this);
        deleteLater();
        // Called only when the framed window reaches past the screen's available area.
        if (screen && !screen->availableGeometry().contains(window->frameGeometry())) again();
        return false;
    }

private:
    std::function<void()> again_;
};

}  // namespace

void place_again_once_framed(QWidget& window, std::function<void()> again) {
    window.installEventFilter(new PlaceAgain(window, std::move(again)));
}

QByteArray rect_text(const QRect& r) {
    // Form "x,y,w,h", as read by rect_from_text.
    return QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ',' +
           QByteArray::number(r.width()) + ',' + QByteArray::number(r.height());
}

QRect rect_from_text(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(',');
    // Anything but four integers gives a null QRect; blanks are allowed around each, so "10,
    // 20,300,200" gives QRect(10,20,300,200).
    if (parts.size() != 4) return QRect();
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return QRect();
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

void keep_clear_of_window(QWidget& dialog, const QPoint& place, QWidget& window) {
    // Moved before the first show as well, so the dialog starts at the place even before the
    // filter runs.
    dialog.move(place);
    dialog.installEventFilter(new ClearOfWindow(dialog, place, window));
}

}  // namespace screens
