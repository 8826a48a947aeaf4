#include "menus/user_dialogs.h"

#include "menus/notice_place.h"

#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace station {

namespace {
std::function<QString()>& open_file_hook() {
    static std::function<QString()> hook;
    return hook;
}
std::function<QString()>& directory_hook() {
    static std::function<QString()> hook;
    return hook;
}
std::function<void(QWidget*, const QString&, const QString&)>& information_hook() {
    static std::function<void(QWidget*, const QString&, const QString&)> hook;
    return hook;
}
using BoxHook = std::function<void(QWidget*, const QString&, const QString&)>;
BoxHook& notice_hook() {
    static BoxHook hook;
    return hook;
}
}  // namespace

QString choose_open_file() {
    if (open_file_hook()) return open_file_hook()();
    return QFileDialog::getOpenFileName(nullptr);
}

QString choose_directory() {
    if (directory_hook()) return directory_hook()();
    return QFileDialog::getExistingDirectory(nullptr);
}

namespace {

// What a box must leave free in its window, most needed first: the contest buttons, then the
// clock's labels, then the other buttons that a contest needs (object names of the main
// window's form).
const std::initializer_list<const char*> contest_button_names = {
    "timer_btn_touch", "timer_btn_save", "timer_btn_stop", "timer_btn_reset", "timer_btn_start"};
const std::initializer_list<const char*> clock_label_names = {
    "Label_5",  "timer_label_totaltime", "Label_6",          "timer_label_mazetime",
    "Label_11", "timer_label_runtime",   "Label_10",         "timer_label_currentscore",
    "Label_12", "timer_label_bestscore", "timer_label_touch"};
// Then, each on its own, the simulator's start, the clean-up and the control panel's save.
const std::initializer_list<const char*> station_button_names = {"arena_btn", "arena_btn_reset_bg",
                                                                 "control_btn_save"};

// The rectangle on the screen that the shown widgets of `names` in `window` take together.
QRect screen_rect(QWidget* window, std::initializer_list<const char*> names) {
    QRect all;
    for (const char* name : names)
        for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible() && w->window() == window)
                all |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    return all;
}

// Keeps a box clear of the contest buttons and the clock's labels of its parent's window, of its
// simulator start, clean-up and save buttons, of the other open boxes and, where the screens leave
// room, of the whole window: placed on the window's screen or another of its desktop when it is
// shown (before the dialog would centre it over its parent, from where the centre would be) and
// again whenever its size changes while it is shown (a new text). A box that the user has moved
// stays where it is, unless it covers the contest buttons or the clock's labels there: then it
// moves clear, as little as needed.
class NoticePlacer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Move && box->isVisible() && moved_elsewhere(box))
            user_moved_ = true;
        if (event->type() == QEvent::Show || (event->type() == QEvent::Resize && box->isVisible()))
            place(box);
        return false;
    }

private:
    void place(QWidget* box) {
        QWidget* parent = box->parentWidget();
        if (!parent) return;
        QWidget* window = parent->window();
        QScreen* screen = window->screen();
        if (!screen) return;
        std::vector<QRect> areas = {screen->availableGeometry()};
        for (QScreen* other : screen->virtualSiblings())
            if (other != screen) areas.push_back(other->availableGeometry());
        const QRect buttons = screen_rect(window, contest_button_names);
        const QRect clocks = screen_rect(window, clock_label_names);
        const QRect frame = box->frameGeometry();
        if (box->testAttribute(Qt::WA_Moved) && moved_elsewhere(box)) user_moved_ = true;
        QPoint place;
        if (user_moved_) {
            place = notice_place(frame.size(), frame.topLeft(), areas, {buttons, clocks});
        } else {
            // The other open boxes, then the rest of the window: a box hides no other, and
            // covers none of the window where the screens leave room.
            QRect others;
            for (QMessageBox* other : window->findChildren<QMessageBox*>())
                if (other != box && other->isVisible()) others |= other->frameGeometry();
            const QPoint wanted =
                window->frameGeometry().center() - QPoint(frame.width(), frame.height()) / 2;
            std::vector<QRect> keep_clear = {buttons, clocks};
            for (const char* name : station_button_names)
                keep_clear.push_back(screen_rect(window, {name}));
            keep_clear.push_back(others);
            keep_clear.push_back(window->frameGeometry());
            place = notice_place(frame.size(), wanted, areas, keep_clear);
        }
        placed_.push_back(place);
        if (placed_.size() > 4) placed_.erase(placed_.begin());
        // A move also keeps the dialog from centring it again.
        if (place != frame.topLeft() || !box->testAttribute(Qt::WA_Moved)) box->move(place);
    }

    // At a place where this placer never put it (the window system's late reports of the
    // places it did are no move of the user's).
    bool moved_elsewhere(QWidget* box) const {
        return !placed_.empty() && std::find(placed_.begin(), placed_.end(),
                                             box->frameGeometry().topLeft()) == placed_.end();
    }

    std::vector<QPoint> placed_;  // where this placer last put the box, latest last
    bool user_moved_ = false;     // moved since by someone else: the user
};

// On the screen of its parent's window (a desktop of its own, as a second X screen is, does not
// follow from the parent), placed there.
void keep_contest_free(QMessageBox* box) {
    if (QWidget* parent = box->parentWidget()) box->setScreen(parent->window()->screen());
    box->installEventFilter(new NoticePlacer(box));
}

}  // namespace

void show_information(QWidget* parent, const QString& title, const QString& text) {
    if (information_hook()) {
        information_hook()(parent, title, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    keep_contest_free(&box);
    box.exec();
}

namespace {
// The shown box of that name; a closed one waits for its deletion and is not counted.
QMessageBox* open_notice(QWidget* parent, const QString& name) {
    if (!parent) return nullptr;
    for (QMessageBox* box : parent->findChildren<QMessageBox*>(QStringLiteral("notice: ") + name,
                                                               Qt::FindDirectChildrenOnly))
        if (box->isVisible()) return box;
    return nullptr;
}
}  // namespace

QMessageBox* show_notice(QWidget* parent, const QString& title, const QString& text,
                         const QString& name, NoticeIcon icon) {
    if (notice_hook()) {
        notice_hook()(parent, title, text);
        return nullptr;
    }
    const QString key = name.isEmpty() ? title : name;
    auto* box = open_notice(parent, key);
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("notice: ") + key);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        keep_contest_free(box);
    }
    box->setIcon(icon == NoticeIcon::information ? QMessageBox::Information : QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(text);
    box->show();
    return box;
}

void update_notice(QWidget* parent, const QString& title, const QString& text) {
    if (notice_hook()) {
        notice_hook()(parent, title, text);
        return;
    }
    if (auto* box = open_notice(parent, title)) box->setText(text);
}

void close_notice(QWidget* parent, const QString& title) {
    if (auto* box = open_notice(parent, title)) box->close();
}

void set_open_file_chooser(std::function<QString()> chooser) {
    open_file_hook() = std::move(chooser);
}
void set_directory_chooser(std::function<QString()> chooser) {
    directory_hook() = std::move(chooser);
}
void set_information_box(std::function<void(QWidget*, const QString&, const QString&)> box) {
    information_hook() = std::move(box);
}
void set_notice_box(std::function<void(QWidget*, const QString&, const QString&)> box) {
    notice_hook() = std::move(box);
}

}  // namespace station
