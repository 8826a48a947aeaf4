#include "script_sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

#include "../support/test_env.h"

namespace {

QString source_dir() { return test_support::arena_qenv("ARENA_SOURCE_DIR"); }

}  // namespace

ScriptSandbox::ScriptSandbox() {
    // Every path below depends on the temporary folder, so construction fails here if it could not
    // be made.
    if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
    QDir(dir_.path()).mkpath("project/tools");
    QDir(dir_.path()).mkpath("bin");
    QDir(dir_.path()).mkpath("home");
    const QDir tools(source_dir() + "/tools");
    // Only the shell scripts and package lists are copied. A test that needs a different script
    // writes over the copy with write.
    for (const QString& name : tools.entryList({"*.sh", "packages-*.txt"}, QDir::Files)) {
        if (!QFile::copy(tools.filePath(name), path("project/tools/" + name)))
            throw std::runtime_error("cannot copy tools/" + name.toStdString());
    }
}

void ScriptSandbox::write(const QString& name, const QByteArray& text) const {
    QDir().mkpath(QFileInfo(path(name)).path());
    QFile file(path(name));
    // A short write also counts as a failure, so a script is never run half written.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + name.toStdString());
}

void ScriptSandbox::program(const QString& file, const QByteArray& script) const {
    // Each stand-in logs its name and arguments first, as platform/testbin's do.
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    // One write a line: stand-ins that run at once do not mix their lines.
    write(file, "#!/usr/bin/env bash\nline=$(printf '%s' " + name +
                    "; printf '\\t%s' \"$@\")\nprintf '%s\\n' \"$line\" >>\"$TESTBIN_LOG\"\n" +
                    script);
    QFile::setPermissions(path(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup);
}

void ScriptSandbox::start(QProcess& p, const QString& script, const QStringList& args) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", path("bin") + ":" + source_dir() + "/platform/testbin:/usr/bin:/bin");
    env.insert("HOME", path("home"));
    env.remove("XDG_CONFIG_HOME");
    env.insert("TESTBIN_LOG", path("calls.log"));
    env.remove("CMAKE_BUILD_PARALLEL_LEVEL");
    env.remove("CTEST_PARALLEL_LEVEL");
    // These are applied last, so set_env values override everything above and can restore the
    // removed job counts.
    for (const QString& name : env_.keys()) env.insert(name, env_.value(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(path(""));
    p.start("bash", QStringList{path("project/tools/" + script)} + args);
}

ScriptRun ScriptSandbox::run(const QString& script, const QStringList& args) const {
    QProcess p;
    start(p, script, args);
    ScriptRun r;
    // On timeout, the result keeps exit_code -1 and only the timeout message, with no captured
    // output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not end within 60 s";
        return r;
    }
    // A process killed by a signal also reports -1.
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QStringList ScriptSandbox::calls() const {
    QFile file(path("calls.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList package_list(const QString& list) {
    QFile file(source_dir() + "/tools/packages-" + list + ".txt");
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read tools/packages-" + list.toStdString() + ".txt");
    QStringList names;
    for (QString line : QString::fromUtf8(file.readAll()).split('\n')) {
        // For example, "curl xvfb  # tools" yields curl and xvfb. A blank or comment-only line
        // adds nothing.
        line = line.section('#', 0, 0);
        names += line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    }
    return names;
}
