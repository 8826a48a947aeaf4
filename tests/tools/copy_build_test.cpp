// A copy of the project folder made with `cp -a`, its build/ included, builds alone with
// tools/build.sh: its build/ is made anew for the copy, also once the original's CMakeLists.txt
// has changed since, and the original's build folder is not touched. Real CMake and Ninja, on a
// copy of the sources and one small target.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

#include "../support/test_env.h"

namespace {

struct Outcome {
    int exit_code = -1;
    QString out, err;
};

Outcome run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    Outcome r;
    if (!p.waitForStarted() || !p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = program + " did not end within 300 s";
        return r;
    }
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Every file below `folder` with its size and times of change.
std::map<QString, QString> files_of(const QString& folder) {
    std::map<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files[info.filePath()] = QString("%1 %2 %3")
                                     .arg(info.size())
                                     .arg(info.lastModified().toMSecsSinceEpoch())
                                     .arg(info.metadataChangeTime().toMSecsSinceEpoch());
    }
    return files;
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CopyBuild, CopyWithItsBuildFolderBuildsAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = test_support::arena_qenv("ARENA_SOURCE_DIR");
    const QString binary =
        QFileInfo(test_support::arena_qenv("ARENA_BINARY_DIR")).canonicalFilePath();
    const QString original = QDir(dir.path()).canonicalPath() + "/original";
    const QString copy = QDir(dir.path()).canonicalPath() + "/copy";
    ASSERT_TRUE(QDir().mkpath(original));
    // The sources, without build folders and the repository.
    QStringList entries;
    for (const QFileInfo& entry :
         QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName().startsWith("build") || entry.fileName() == ".git" ||
            entry.canonicalFilePath() == binary)
            continue;
        entries << entry.filePath();
    }
    Outcome r = run("cp", QStringList{"-a"} + entries + QStringList{original}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();

    r = run("bash", {"tools/build.sh", "--no-tests", "common"}, original);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString() << r.err.toStdString();
    ASSERT_TRUE(QFile::exists(original + "/build/libs/common/libcommon.a"));
    r = run("cp", {"-a", original, copy}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto before = files_of(original + "/build");
    {
        QFile lists(original + "/CMakeLists.txt");
        ASSERT_TRUE(lists.open(QIODevice::Append));
        lists.write("# changed after the copy\n");
    }

    r = run("bash", {"tools/build.sh", "--no-tests", "common"}, copy);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("build.sh: build/ was configured for " + original + ", not for " +
                               copy + ": it is made anew\n"))
        << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("CMake Error")) << r.err.toStdString();
    EXPECT_TRUE(read(copy + "/build/CMakeCache.txt")
                    .contains("CMAKE_HOME_DIRECTORY:INTERNAL=" + copy.toUtf8() + "\n"));
    EXPECT_TRUE(QFile::exists(copy + "/build/libs/common/libcommon.a"));
    EXPECT_FALSE(read(copy + "/build/build.ninja").contains(original.toUtf8() + "/"));
    EXPECT_TRUE(files_of(original + "/build") == before) << "the original's build/ changed";

    // Made for the copy, it is used as it is.
    r = run("bash", {"tools/build.sh", "--no-tests", "common"}, copy);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("made anew")) << r.out.toStdString();
    EXPECT_TRUE(files_of(original + "/build") == before) << "the original's build/ changed";
}
