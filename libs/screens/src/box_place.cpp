#include "screens/box_place.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "screens/on_screen.h"
#include "screens/screen_fit.h"

namespace screens {

namespace {

const char placer_name[] = "box placer";

class BoxPlacer : public QObject {
public:
    explicit BoxPlacer(QWidget& box) : QObject(&box), box_(box) {
        setObjectName(QString::fromLatin1(placer_name));
        watch_windows(*this, [this] {
            if (box_.isVisible()) place();
        });
    }

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::Move && box_.isVisible() && moved_elsewhere()) {
            user_moved_ = true;
            place();
        }
        if (t == QEvent::Show || (t == QEvent::Resize && box_.isVisible())) place();
        return false;
    }

    void place() {
        QWidget* parent = box_.parentWidget();
        if (!parent) return;
        QWidget* window = parent->window();
        QScreen* screen = window->screen();
        if (!screen) return;
        std::vector<QRect> areas = {screen->availableGeometry()};
        for (QScreen* other : screen->virtualSiblings())
            if (other != screen) areas.push_back(other->availableGeometry());
        const QRect frame = box_.frameGeometry();
        if (box_.testAttribute(Qt::WA_Moved) && moved_elsewhere()) user_moved_ = true;
        std::vector<QRect> keep_clear = marked_parts(*window);
        const std::vector<QRect> windows = other_windows(*window);
        QRect wanted = frame;
        if (!user_moved_) {
            wanted.moveCenter(window->frameGeometry().center());
            for (QWidget* other : window->findChildren<QWidget*>())
                if (other != &box_ && other->isWindow() && other->isVisible() && is_box(*other))
                    keep_clear.push_back(other->frameGeometry());
            keep_clear.insert(keep_clear.end(), windows.begin(), windows.end());
            keep_clear.push_back(window->frameGeometry());
        }
        const QPoint place = place_clear_of(wanted, areas, keep_clear, frame.size()).topLeft();
        placed_.push_back(place);
        if (placed_.size() > 4) placed_.erase(placed_.begin());
        // A move also keeps the dialog from centring it again.
        if (place != frame.topLeft() || !box_.testAttribute(Qt::WA_Moved)) box_.move(place);
        const QRect placed(place, frame.size());
        if (std::any_of(windows.begin(), windows.end(),
                        [&](const QRect& w) { return w.intersects(placed); }))
            box_.raise();
    }

private:
    // This program's other windows and its programs' windows, less the box's own window.
    std::vector<QRect> other_windows(const QWidget& window) const {
        std::vector<QRect> windows = own_windows(window);
        const std::vector<QRect> programs = program_windows(box_);
        windows.insert(windows.end(), programs.begin(), programs.end());
        return windows;
    }

    // At a place where this placer never put it (the window system's late reports of the
    // places it did are no move of the user's).
    bool moved_elsewhere() const {
        return !placed_.empty() && std::find(placed_.begin(), placed_.end(),
                                             box_.frameGeometry().topLeft()) == placed_.end();
    }

    QWidget& box_;
    std::vector<QPoint> placed_;  // where this placer last put the box, latest last
    bool user_moved_ = false;     // moved since by someone else: the user
};

}  // namespace

void keep_box_clear(QWidget& box) {
    mark_box(box);
    // On the screen of its parent's window (a desktop of its own, as a second X screen is, does
    // not follow from the parent).
    if (QWidget* parent = box.parentWidget()) box.setScreen(parent->window()->screen());
    box.installEventFilter(new BoxPlacer(box));
}

void place_box_again(QWidget& box) {
    auto* placer = dynamic_cast<BoxPlacer*>(
        box.findChild<QObject*>(QString::fromLatin1(placer_name), Qt::FindDirectChildrenOnly));
    if (placer && box.isVisible()) placer->place();
}

}  // namespace screens
