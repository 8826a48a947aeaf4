#include "window/window_fit.h"

#include <QLayout>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <screens/on_screen.h>
#include <screens/window_place.h>

#include <initializer_list>

namespace station {

namespace {

// The form's content, at the size the form gives it, in a scroll area that the window may make
// smaller than the form; the window no larger than the form and its scroll bars.
void scroll_content(QMainWindow& window, const QRect& available, const QSize& margins) {
    if (qobject_cast<QScrollArea*>(window.centralWidget())) return;
    if (QLayout* layout = window.layout()) layout->activate();
    QWidget* content = window.takeCentralWidget();
    const QSize form = window.size();
    content->setFixedSize(content->size());
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("content_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    window.setCentralWidget(scroll);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    QSize largest = form;
    if (form.height() + margins.height() > available.height()) largest.rwidth() += bar;
    if (form.width() + margins.width() > available.width()) largest.rheight() += bar;
    window.setMinimumSize(scroll->minimumSizeHint());
    window.setMaximumSize(largest);
    window.resize(largest);
}

// What the boxes leave free in the window, most needed first (object names of the main window's
// form): the contest buttons, then the clock's labels; then, each on its own, the simulator's
// start, the clean-up and the control panel's save.
const std::initializer_list<const char*> contest_parts[] = {
    {"timer_btn_touch", "timer_btn_save", "timer_btn_stop", "timer_btn_reset", "timer_btn_start"},
    {"Label_5", "timer_label_totaltime", "Label_6", "timer_label_mazetime", "Label_11",
     "timer_label_runtime", "Label_10", "timer_label_currentscore", "Label_12",
     "timer_label_bestscore", "timer_label_touch"},
    {"arena_btn"},
    {"arena_btn_reset_bg"},
    {"control_btn_save"},
};

void mark_contest_parts(QMainWindow& window) {
    int rank = 0;
    for (const auto& names : contest_parts) {
        for (const char* name : names)
            for (QWidget* w : window.findChildren<QWidget*>(QString::fromLatin1(name)))
                screens::mark_keep_clear(*w, rank);
        ++rank;
    }
}

}  // namespace

void place_main_window(QMainWindow& window, const QPoint& place) {
    mark_contest_parts(window);
    QScreen* screen = screens::screen_at(place);
    const QSize margins = window.frameGeometry().size() - window.size();
    const QSize frame = window.size() + margins;
    // Where only the place does not fit, the window moves in at the form's size.
    if (screen && (frame.width() > screen->availableGeometry().width() ||
                   frame.height() > screen->availableGeometry().height()))
        scroll_content(window, screen->availableGeometry(), margins);
    screens::place_window(window, place);
    if (!window.isVisible() && margins.isNull())
        screens::place_again_once_framed(window,
                                         [&window, place] { place_main_window(window, place); });
}

void tell_window_place(QProcess& process, const QWidget& window) {
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty()) environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(screens::station_window_variable),
                       QString::fromLatin1(screens::rect_text(window.frameGeometry())));
    process.setProcessEnvironment(environment);
}

}  // namespace station
