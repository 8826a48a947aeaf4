/*
 * Implements the named picture windows through one process-wide Registry. On the GUI thread, it
 * maps names to PictureWindow widgets and mirrors each window's visibility, position and image
 * into a Shadow entry under a mutex, so the query functions can answer on any thread without
 * touching widgets. Calls that change windows go through onGui, which runs them at once on the GUI
 * thread or queues them there from other threads. waitKey runs a nested QEventLoop that a key, a
 * window close, a timer or wakeWaitKey ends. Off the GUI thread it polls atomics instead.
 */
#include "picture/picture.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "mat_image.h"
#include "picture_window.h"

namespace picture {

namespace {

using detail::PictureWindow;

// What other threads may read: kept under a lock, written on the GUI thread.
struct Shadow {
    bool visible = false;
    int x = 0, y = 0;
    QImage image;
};

struct Wait {
    QEventLoop loop;
    // Stays -1 unless a key arrives during the wait, and is what waitKey returns.
    int key = -1;
};

// Drops user input to every widget that is not a picture window while a key wait runs.
class InputBlocker : public QObject {
public:
    // Returns true (dropping the event) only for key, mouse, wheel, context menu and touch events,
    // and for closes started by the user, aimed at a widget whose top-level window is not a
    // PictureWindow. Painting and every other event pass through.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                break;
            case QEvent::Close:
                // A close sent by the program rather than the window system is let through.
                if (!ev->spontaneous()) return false;
                break;
            default:
                return false;
        }
        if (!obj->isWidgetType()) return false;
        return qobject_cast<PictureWindow*>(static_cast<QWidget*>(obj)->window()) == nullptr;
    }
};

class Registry {
public:
    // QPointer becomes null when the widget is deleted, so find treats such entries as absent and
    // erases them.
    std::map<std::string, QPointer<PictureWindow>> windows;  // GUI thread only
    // Points to the Wait on the stack of the running waitKey. Nested waits save and restore the
    // outer pointer.
    Wait* current = nullptr;                                 // innermost key wait

    std::mutex mu;
    std::map<std::string, Shadow> shadow;
    // The last key pressed, for waitKey on other threads. closeCount counts forget calls, so those
    // waiters notice closes, and wakeQueued merges repeated wakes.
    std::atomic<int> offThreadKey{-1};
    std::atomic<bool> wakeQueued{false};
    std::atomic<unsigned> closeCount{0};

    PictureWindow* find(const std::string& name) {
        auto it = windows.find(name);
        if (it == windows.end()) return nullptr;
        if (it->second.isNull()) {
            windows.erase(it);
            return nullptr;
        }
        return it->second.data();
    }

    PictureWindow* get(const std::string& name) {
        if (PictureWindow* w = find(name)) return w;
        auto* w = new PictureWindow(name);
        windows[name] = w;
        // The lambdas capture this, which stays valid because the registry is never destroyed.
        QObject::connect(w, &PictureWindow::keyPressed, [this](int key) { onKey(key); });
        QObject::connect(w, &PictureWindow::closed,
                         [this](const std::string& n) { forget(n, false); });
        QObject::connect(w, &PictureWindow::moved, [this](const std::string& n, int x, int y) {
            std::lock_guard<std::mutex> lock(mu);
            auto it = shadow.find(n);
            if (it != shadow.end()) it->second.x = x, it->second.y = y;
        });
        std::lock_guard<std::mutex> lock(mu);
        // A fresh entry makes windowExists true at once, before the first syncShadow.
        shadow[name] = Shadow{};
        return w;
    }

    // A window went away: by the user's close or by destroyWindow.
    void forget(const std::string& name, bool destroy) {
        auto it = windows.find(name);
        if (it != windows.end()) {
            QPointer<PictureWindow> w = it->second;
            windows.erase(it);
            if (destroy && w) {
                // Disconnecting first keeps any further signals from this widget out of the
                // registry, where the name may already be reused.
                w->disconnect();
                w->hide();
                // deleteLater defers deletion to the event loop, so a handler still running on
                // this widget can finish.
                w->deleteLater();
            }
        }
        {
            std::lock_guard<std::mutex> lock(mu);
            shadow.erase(name);
        }
        // Both kinds of wait end on a close: the counter serves waiters on other threads and
        // quitting the loop serves the GUI thread.
        ++closeCount;
        if (current) current->loop.quit();
    }

    void onKey(int key) {
        // Stored in every case for waiters on other threads; a key wait on the GUI thread also
        // receives it directly.
        offThreadKey = key;
        if (current) {
            current->key = key;
            current->loop.quit();
        }
    }

    void syncShadow(const std::string& name, PictureWindow* w) {
        std::lock_guard<std::mutex> lock(mu);
        Shadow& s = shadow[name];
        s.visible = w->isVisible();
        s.image = w->image();
        // The frame's top-left, which includes the window decorations, is the same point that
        // moveWindow reads back.
        const QPoint p = w->frameGeometry().topLeft();
        s.x = p.x();
        s.y = p.y();
    }
};

Registry& registry() {
    static Registry* r = new Registry;  // lives as long as the process
    return *r;
}

QApplication* ensureApp() {
    // An existing QApplication is reused; any other application object is refused, since widgets
    // need a QApplication.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance())
        throw std::runtime_error(
            "picture: picture windows need a QApplication, but the program made a non-GUI one");
    // A set QT_QPA_PLATFORM also counts, since it selects a platform without any display variable.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        throw std::runtime_error(
            "picture: no display to show pictures on (set DISPLAY, or run under xvfb-run)");
    // Static because QApplication keeps references to argc and argv for its whole life. The static
    // app is created once even when several threads get here.
    static int argc = 1;
    static char arg0[] = "picture";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

bool onGuiThread(QApplication* app) { return QThread::currentThread() == app->thread(); }

// Runs `fn` on the GUI thread: at once there, queued from any other thread.
template <typename F>
void onGui(F&& fn) {
    QApplication* app = ensureApp();
    if (onGuiThread(app))
        fn();
    else
        QMetaObject::invokeMethod(app, std::forward<F>(fn), Qt::QueuedConnection);
}

void showImpl(const std::string& name, const QImage& image) {
    Registry& r = registry();
    PictureWindow* w = r.get(name);
    w->setImage(image);
    if (!w->isVisible()) w->show();
    // Synced after show, so the shadow records visible = true and the shown position.
    r.syncShadow(name, w);
}

}  // namespace

void namedWindow(const std::string& name) {
    onGui([name] {
        Registry& r = registry();
        PictureWindow* w = r.get(name);
        if (!w->isVisible()) w->show();
        r.syncShadow(name, w);
    });
}

void imshow(const std::string& name, const cv::Mat& img) {
    // Converted on the caller's thread, so the deep copy exists before return and the caller may
    // reuse img at once.
    const QImage image = detail::toQImage(img);
    onGui([name, image] { showImpl(name, image); });
}

void imshow(const std::string& name, const QImage& image) {
    if (image.isNull()) throw std::invalid_argument("picture: the picture to show is empty");
    onGui([name, image] { showImpl(name, image); });
}

void moveWindow(const std::string& name, int x, int y) {
    onGui([name, x, y] {
        Registry& r = registry();
        PictureWindow* w = r.get(name);
        w->placeAt(QPoint(x, y));
        std::lock_guard<std::mutex> lock(r.mu);
        Shadow& s = r.shadow[name];
        // The frame's actual position is read back rather than storing (x, y) directly.
        s.x = w->frameGeometry().x();
        s.y = w->frameGeometry().y();
    });
}

void keepWindowsClearOf(int x, int y, int width, int height) {
    onGui([x, y, width, height] {
        // The rectangle goes into PictureWindow's shared keepClear, then every live window is
        // placed again; null pointers are skipped.
        PictureWindow::keepClear() = QRect(x, y, width, height);
        Registry& r = registry();
        for (auto& kv : r.windows)
            if (kv.second) kv.second->placeAgain();
    });
}

int waitKey(int ms) {
    QApplication* app = ensureApp();
    Registry& r = registry();

    if (!onGuiThread(app)) {
        // Another thread cannot pump the GUI's events: it sleeps and picks up a key.
        r.offThreadKey = -1;
        const unsigned closes = r.closeCount;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 1);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // exchange returns the key and clears it in one step.
            if (r.offThreadKey != -1) return r.offThreadKey.exchange(-1);
            if (r.closeCount != closes) return -1;
        } while (ms <= 0 ? !windowNames().empty() : std::chrono::steady_clock::now() < until);
        return -1;
    }

    // With no time limit and no window, nothing could ever end the wait.
    if (ms <= 0 && r.windows.empty()) return -1;

    Wait wait;
    Wait* outer = r.current;
    // A waitKey started from an event handler during another wait becomes current; the outer one
    // is restored on return.
    r.current = &wait;
    InputBlocker blocker;
    // Installed on the application, the filter sees the events of every object while the loop
    // runs.
    app->installEventFilter(&blocker);
    QTimer timer;
    if (ms > 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &wait.loop, &QEventLoop::quit);
        timer.start(ms);
    }
    // Blocks until a key, a close, the timer or wakeWaitKey quits the loop.
    wait.loop.exec();
    app->removeEventFilter(&blocker);
    r.current = outer;
    return wait.key;
}

void wakeWaitKey() {
    QCoreApplication* app = QCoreApplication::instance();
    Registry& r = registry();
    // exchange(true) returns the earlier value, so only the first call queues a wake until that
    // wake has run. Without an application object nothing happens.
    if (!app || r.wakeQueued.exchange(true)) return;  // one queued wake serves them all
    QMetaObject::invokeMethod(
        app,
        [] {
            Registry& reg = registry();
            // The flag is cleared before quitting, so a wake asked for after this point queues
            // anew. The queued call runs whenever the GUI thread next processes events; with no
            // key wait running then, it only clears the flag.
            reg.wakeQueued = false;
            if (reg.current) reg.current->loop.quit();
        },
        Qt::QueuedConnection);
}

void destroyWindow(const std::string& name) {
    onGui([name] { registry().forget(name, true); });
}

void destroyAllWindows() {
    onGui([] {
        Registry& r = registry();
        std::vector<std::string> names;
        // The names are copied first because forget erases entries from windows.
        for (const auto& kv : r.windows) names.push_back(kv.first);
        for (const auto& n : names) r.forget(n, true);
    });
}

bool windowExists(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    // Answers from the shadow, which get fills on creation and forget empties on a close or
    // destroy.
    return r.shadow.count(name) != 0;
}

bool windowVisible(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.shadow.find(name);
    return it != r.shadow.end() && it->second.visible;
}

std::vector<std::string> windowNames() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::vector<std::string> names;
    for (const auto& kv : r.shadow) names.push_back(kv.first);
    return names;
}

cv::Mat windowImage(const std::string& name) {
    Registry& r = registry();
    QImage image;
    {
        std::lock_guard<std::mutex> lock(r.mu);
        auto it = r.shadow.find(name);
        if (it == r.shadow.end()) return {};
        // QImage assignment shares the data, so the lock is held only briefly and the conversion
        // runs outside it.
        image = it->second.image;
    }
    return detail::toBgrMat(image);
}

bool windowPosition(const std::string& name, int& x, int& y) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.shadow.find(name);
    if (it == r.shadow.end()) return false;
    // The shadowed frame position, as last set by moveWindow, a move signal or a show.
    x = it->second.x;
    y = it->second.y;
    return true;
}

}  // namespace picture
