#include "sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "install.h"

#include <algorithm>
#include <stdexcept>
#include "../support/test_env.h"

namespace {
// Empty when ARENA_SOURCE_DIR is unset, which makes the constructor throw.
QString source_dir() { return test_support::arena_qenv("ARENA_SOURCE_DIR"); }
QString testbin_dir() { return source_dir() + QStringLiteral("/platform/testbin"); }
QString test_bin_dir() { return source_dir() + QStringLiteral("/tests/app/bin"); }
}  // namespace

Sandbox::Sandbox(const QString& sudo_password) {
    // Throws before any variable or directory has changed, so there is nothing to restore yet.
    if (!dir_.isValid() || source_dir().isEmpty()) {
        throw std::runtime_error("sandbox: no temporary folder or no ARENA_SOURCE_DIR");
    }
    // Both folders must exist before HOME and TESTBIN_TEE_ROOT point into them.
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    QDir(dir_.path()).mkpath(QStringLiteral("machine"));
    // Saved before the change so that restore can return to it.
    old_cwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    set_env("HOME", home(QString()).toUtf8());
    set_env("PATH", (testbin_dir() + ':' + test_bin_dir() + ':').toUtf8() + qgetenv("PATH"));
    set_env("TESTBIN_LOG", path(QStringLiteral("testbin.log")).toUtf8());
    set_env("TESTBIN_ROOT", QByteArray::number(QCoreApplication::applicationPid()));
    set_env("TESTBIN_SUDO_PASSWORD", sudo_password.toUtf8());
    set_env("TESTBIN_SUDO_CACHE", path(QStringLiteral("sudo.cache")).toUtf8());
    set_env("TESTBIN_TEE_ROOT", path(QStringLiteral("machine")).toUtf8());
    set_env("TESTBIN_STDIN_LOG", path(QStringLiteral("stdin.log")).toUtf8());
    // Checked only after PATH is set, because findExecutable searches the current PATH.
    const QString unsafe = unsafe_programs();
    if (!unsafe.isEmpty()) {
        // A throwing constructor never runs the destructor, so the variables and directory are put
        // back here by hand.
        restore();
        throw std::runtime_error("sandbox: these would run the machine's own tools: " +
                                 unsafe.toStdString());
    }
}

Sandbox::~Sandbox() {
    // Restore must come first: this process's own working directory would otherwise lie in the
    // folder, and the wait would find it and run its full 30 s.
    restore();
    wait_for_programs();
}

// Programs that the launcher started without waiting (the simulator test's stand-ins) run
// in the project folder: the folder is removed only once they have ended.
void Sandbox::wait_for_programs() const {
    // Canonical, because /proc cwd links hold resolved paths; a temporary folder reached through a
    // symlink would otherwise never match.
    const QString root = QFileInfo(dir_.path()).canonicalFilePath();
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms for up to 30000 ms. After that it only warns, and the folder is still
    // removed.
    while (waited.elapsed() < 30000) {
        bool running = false;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            const QString cwd = QFileInfo("/proc/" + pid + "/cwd").symLinkTarget();
            // The added '/' keeps a sibling such as root + "x" from counting as inside.
            if (cwd == root || cwd.startsWith(root + '/')) running = true;
        }
        if (!running) return;
        QThread::msleep(50);
    }
    qWarning("sandbox: programs still run in %s", qPrintable(root));
}

// Variables that did not exist before the sandbox are unset rather than set to an empty value.
void Sandbox::restore() {
    QDir::setCurrent(old_cwd_);
    for (const auto& [name, old] : saved_env_) {
        if (old.first) {
            qputenv(name.constData(), old.second);
        } else {
            qunsetenv(name.constData());
        }
    }
}

QString Sandbox::path(const QString& relative) const {
    return QDir(dir_.path()).filePath(relative);
}

QString Sandbox::home(const QString& relative) const {
    return QDir(path(QStringLiteral("home"))).filePath(relative);
}

// Plain concatenation, because the argument is absolute: "/etc/apt/x.list" becomes
// "<folder>/machine/etc/apt/x.list".
QString Sandbox::machine_file(const QString& absolute) const {
    return path(QStringLiteral("machine")) + absolute;
}

// Creates missing parent folders. Throws when the file cannot be opened or fewer bytes than given
// were written.
void Sandbox::write(const QString& file, const QByteArray& content) const {
    QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
        throw std::runtime_error("sandbox: cannot write " + file.toStdString());
    }
}

// A missing file and an empty file both give an empty result.
QByteArray Sandbox::read(const QString& file) const {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Only the first call for a name records the old value. Later calls on the same variable therefore
// still restore what was there before the sandbox.
void Sandbox::set_env(const char* name, const QByteArray& value) {
    if (saved_env_.find(name) == saved_env_.end()) {
        saved_env_[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    qputenv(name, value);
}

QString Sandbox::unsafe_programs() const {
    static const QStringList names{"sudo", "apt",  "apt-get", "apt-key", "tee",    "dpkg",
                                   "pip",  "ros2", "wget",    "killall", "gazebo", "lsb_release"};
    const QStringList dirs{QFileInfo(testbin_dir()).canonicalFilePath(),
                           QFileInfo(test_bin_dir()).canonicalFilePath()};
    QStringList unsafe;
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        const QString folder = QFileInfo(QFileInfo(found).absolutePath()).canonicalFilePath();
        if (found.isEmpty() || !dirs.contains(folder)) {
            unsafe << name + QStringLiteral(" -> ") +
                          (found.isEmpty() ? QStringLiteral("(none)") : found);
        }
    }
    return unsafe.join(QStringLiteral(", "));
}

QByteArray Sandbox::log_text() const { return read(path(QStringLiteral("testbin.log"))); }

QStringList Sandbox::stdin_records() const {
    return QString::fromUtf8(read(path(QStringLiteral("stdin.log"))))
        .split('\n', Qt::SkipEmptyParts);
}

// Log fields are tab-separated; "sudo\t-S\tapt" becomes "sudo -S apt", so an argument holding a
// space can no longer be told from two arguments.
QStringList Sandbox::calls() const {
    QStringList result;
    for (const QString& line : QString::fromUtf8(log_text()).split('\n', Qt::SkipEmptyParts)) {
        result << line.split('\t').join(' ');
    }
    return result;
}

// Each group is checked against the next slice of the same length, with both sides sorted. Order
// inside a group is therefore ignored, but counts are not. Example: actual [a, c, b, d] with
// groups [[a], [b, c], [d]] matches at 0, 1 and 3. A shorter actual yields a short slice and a
// mismatch.
QString compare_calls(const QStringList& actual, const QList<QStringList>& groups) {
    int at = 0;
    for (const QStringList& group : groups) {
        QStringList expected = group;
        QStringList got = actual.mid(at, group.size());
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        // The message shows the group and the slice unsorted, in their original order.
        if (got != expected) {
            return QStringLiteral("calls %1..: expected {%2}, got {%3}; all calls:\n%4")
                .arg(at)
                .arg(group.join(" | "), actual.mid(at, group.size()).join(" | "),
                     actual.join('\n'));
        }
        at += group.size();
    }
    if (at != actual.size()) {
        return QStringLiteral("unexpected further calls: %1").arg(actual.mid(at).join(" | "));
    }
    return QString();
}

void login_as(Install& install, const QString& name) {
    // keyClicks appends to whatever the field already holds.
    QTest::keyClicks(install.login->ledit_username, name);
    QTest::mouseClick(install.login->btn_login, Qt::LeftButton);
}

void save_screenshot(QWidget* window, const QString& name) {
    const QString folder = test_support::arena_qenv("ARENA_ARTIFACTS_DIR");
    // Without an artifacts folder no picture is taken.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name));
}

void short_pacing(Install& install) {
    // Resetting to {} first gives every field not set below the value of a freshly made pacing.
    install.pacing = {};
    install.pacing.reboot_notice = 10;
    install.pacing.install_notice = 10;
    install.pacing.simulator_test = 1000;
    install.pacing.model_choice = 10;
    install.pacing.bridge_test = 1000;
    install.pacing.pause = 10;
    install.pacing.short_pause = 10;
    install.pacing.close_after_config = 1000;
    install.pacing.close_after_launch = 10;
}
