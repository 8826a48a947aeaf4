#pragma once

// A project folder with copies of the set-up and build scripts, and a folder of stand-ins
// that goes first on PATH, ahead of platform/testbin: the scripts run against them, never
// against the machine's package manager or build.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

struct ScriptRun {
    int exit_code = -1;
    QString out, err;
};

class ScriptSandbox {
public:
    ScriptSandbox();

    // Path below the sandbox.
    QString path(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& text) const;
    // Adds a stand-in program NAME to the folder ahead on PATH.
    void stand_in(const QString& name, const QByteArray& script) const {
        program("bin/" + name, script);
    }
    // Writes a program at the path `file` below the sandbox that logs its calls as a stand-in
    // does (under its file name), then runs `script`.
    void program(const QString& file, const QByteArray& script) const;
    // An environment variable for the scripts; the build's and ctest's job counts are unset
    // unless a test sets them.
    void set_env(const QString& name, const QString& value) { env_.insert(name, value); }

    // Runs "bash project/tools/SCRIPT ARGS" with HOME in the sandbox.
    ScriptRun run(const QString& script, const QStringList& args) const;
    // Starts it the same way in `p`, for a test that signals it while it runs.
    void start(QProcess& p, const QString& script, const QStringList& args) const;
    // The calls that the stand-ins logged, one "NAME\tARG\tARG..." line each.
    QStringList calls() const;

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

// The package names of tools/packages-LIST.txt of the source folder, in order.
QStringList package_list(const QString& list);

// Texts in test failures as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
