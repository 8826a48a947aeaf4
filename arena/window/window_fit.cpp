#include "window/window_fit.h"

#include <QLayout>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <screens/screen_fit.h>
#include <screens/window_place.h>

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

}  // namespace

void place_main_window(QMainWindow& window, const QPoint& place) {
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
