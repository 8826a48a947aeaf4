// A fresh project folder for one launcher test: the working directory, HOME, and PATH
// with platform/testbin first (then tests/app/bin, then the machine's PATH), with the
// TESTBIN_* variables pointing into the folder. Restores all of it when it ends, after
// every program still running in the folder has ended. Throws when a program that the
// launcher runs would not resolve to a stand-in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

class Sandbox {
public:
    explicit Sandbox(const QString& sudo_password);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    QString path(const QString& relative) const;  // in the project folder
    QString home(const QString& relative) const;  // in HOME
    // Where the tee stand-in keeps a file that the launcher wrote at an absolute path.
    QString machine_file(const QString& absolute) const;

    void write(const QString& file, const QByteArray& content) const;
    QByteArray read(const QString& file) const;
    void set_env(const char* name, const QByteArray& value);

    // The logged calls, one per program run, as "name arg1 arg2 ...".
    QStringList calls() const;
    QByteArray log_text() const;
    // What each answering stand-in received on standard input, one record per run:
    // "name args<TAB>eof|open<TAB>bytes in hex" (see platform/testbin/testbin_answer.sh).
    QStringList stdin_records() const;

private:
    // Empty when each program that the launcher may run on this machine resolves to a
    // stand-in on PATH; else which ones would reach the real machine.
    QString unsafe_programs() const;
    void restore();
    void wait_for_programs() const;

    QTemporaryDir dir_;
    QString old_cwd_;
    std::map<QByteArray, std::pair<bool, QByteArray>> saved_env_;
};

// Compares calls against groups in order; within one group any order (processes that
// run side by side). Returns a message describing the first difference, empty when equal.
QString compare_calls(const QStringList& actual, const QList<QStringList>& groups);

class Install;
class QWidget;

// Short waits of the step machine. Kept at 1 s: the simulator and bridge tests, so that the
// programs they start have run before the kills that follow, and the launcher's close after
// the configure sequence, so that a test sees the window before it closes.
void short_pacing(Install& install);
// Types the name into the login window and presses its button.
void login_as(Install& install, const QString& name);
// Saves a picture of the window as NAME in ARENA_ARTIFACTS_DIR.
void save_screenshot(QWidget* window, const QString& name);
