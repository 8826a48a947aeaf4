// A generic Qt plugin that tells when a program's first window is on the screen, for the
// start-script benchmark. Loaded into any Qt program with QT_QPA_GENERIC_PLUGINS=bench_shown
// (its folder's parent on QT_PLUGIN_PATH), it writes "SHOWN <monotonic clock in ns>" into the
// file named by BENCH_SHOWN_FILE right after the first top-level window's first expose has
// been handled (its first paint is then flushed), and changes nothing else in the program.
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

class ShownWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isTopLevel() && !said_) {
            QMetaObject::invokeMethod(
                this,
                [this, w = QPointer<QWindow>(window)] {
                    if (!said_ && w && w->isExposed()) say();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void say() {
        said_ = true;
        qApp->removeEventFilter(this);
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        // Written beside and renamed, so that a reader never sees half a line.
        const QByteArray path = qgetenv("BENCH_SHOWN_FILE");
        const QByteArray part = path + ".part";
        FILE* out = path.isEmpty() ? nullptr : std::fopen(part.constData(), "w");
        if (!out) {
            std::fprintf(stderr, "bench_shown: cannot write BENCH_SHOWN_FILE \"%s\"\n",
                         path.constData());
            return;
        }
        std::fprintf(out, "SHOWN %lld\n",
                     static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
        if (std::fclose(out) != 0 || std::rename(part.constData(), path.constData()) != 0)
            std::fprintf(stderr, "bench_shown: cannot write %s\n", path.constData());
    }

    bool said_ = false;
};

}  // namespace

class ShownPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "shown_plugin.json")

public:
    QObject* create(const QString&, const QString&) override {
        auto* watch = new ShownWatch;
        qApp->installEventFilter(watch);
        return watch;
    }
};

#include "shown_plugin.moc"
