#include "window/close_windows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace station {

void close_other_windows(const QWidget* kept) {
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != kept) widgets.emplace_back(widget);
    // Hidden ones too: their close handling runs, and those that delete themselves on close go.
    for (const QPointer<QWidget>& widget : widgets)
        if (widget) widget->close();
    std::vector<QPointer<QWindow>> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (!kept || window != kept->windowHandle()) windows.emplace_back(window);
    for (const QPointer<QWindow>& window : windows)
        if (window && window->isVisible()) window->close();
}

}  // namespace station
