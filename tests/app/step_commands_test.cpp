// The install steps' pieces that need no window, and the launcher's own settings file.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "launcher_settings.h"
#include "step_commands.h"

namespace {

void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// platform/testbin, whose stand-ins must come first on the script's PATH.
QString testbin() {
    const QString dir = qEnvironmentVariable("ARENA_SOURCE_DIR") + "/platform/testbin";
    for (const char* name : {"sudo", "tee", "dpkg", "lsb_release"}) {
        if (!QFileInfo(dir + "/" + name).isExecutable()) return QString();
    }
    return dir;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(DownloadAddress, OnlyOneWordWithAScheme) {
    const std::pair<const char*, bool> cases[] = {
        {"https://repo.example.org/ros2/ubuntu", true},
        {"file:///srv/mirror/ros2", true},
        {"http://m.example/$(id>pwned)", true},  // one word; the script keeps it literal
        {"", false},
        {"repo.example.org/ros2/ubuntu", false},
        {"https://a.example/ros2 jammy main", false},
        {"https://a.example/ros2\ndeb http://evil.example jammy main", false},
        {"https://a.example/\tx", false},
        {"://a.example", false},
        {"-o/etc/passwd", false},
    };
    for (const auto& [address, valid] : cases) {
        EXPECT_EQ(valid_download_address(QString::fromUtf8(address)), valid) << address;
    }
}

// The package-source script, run by sh with the stand-ins: one line, the address kept
// literal (no command substitution from it), the old file replaced.
TEST(SourceListScript, WritesOneLiteralLineThroughSudoTee) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString testbin = ::testbin();
    ASSERT_FALSE(testbin.isEmpty()) << "platform/testbin not found (ARENA_SOURCE_DIR)";
    const QString machine = dir.filePath("machine");
    const QString list = machine + "/etc/apt/sources.list.d/ros2.list";
    QDir().mkpath(machine + "/etc/apt/sources.list.d");
    write_file(list, "deb old line one\ndeb old line two\n");
    write_file(dir.filePath("sudo.cache"), "");  // credentials left by an earlier sudo

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", testbin + ":" + env.value("PATH"));
    env.insert("TESTBIN_LOG", dir.filePath("log"));
    env.insert("TESTBIN_TEE_ROOT", machine);
    env.insert("TESTBIN_SUDO_CACHE", dir.filePath("sudo.cache"));
    env.insert("TESTBIN_DPKG_STDOUT", "arm64\n");
    const QString mirror = "http://m.example/$(id>pwned)`id>pwned2`";
    QProcess sh;
    sh.setProcessEnvironment(env);
    sh.setWorkingDirectory(dir.path());
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start("sh", {"-c", source_list_script(), "sh", mirror});
    ASSERT_TRUE(sh.waitForFinished(30000));

    EXPECT_EQ(sh.readAll(), QByteArray());
    EXPECT_EQ(read_file(list), ("deb [arch=arm64] " + mirror + " jammy main\n").toUtf8());
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned2")));
    EXPECT_EQ(read_file(dir.filePath("log")),
              "dpkg\t--print-architecture\nlsb_release\t-cs\n"
              "sudo\t-n\ttee\t/etc/apt/sources.list.d/ros2.list\n"
              "tee\t/etc/apt/sources.list.d/ros2.list\n");
}

TEST(SourceListScript, SaysWhatFailedWhenAToolPrintsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(testbin().isEmpty()) << "platform/testbin not found (ARENA_SOURCE_DIR)";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", testbin() + ":" + env.value("PATH"));
    env.insert("TESTBIN_TEE_ROOT", dir.path());
    env.insert("TESTBIN_LSB_RELEASE_STDOUT", "");
    QProcess sh;
    sh.setProcessEnvironment(env);
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start("sh", {"-c", source_list_script(), "sh", "https://m.example/ros2"});
    ASSERT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(sh.readAll(), "lsb_release -cs printed no release code name\n");
    EXPECT_FALSE(QFile::exists(dir.path() + "/etc/apt/sources.list.d/ros2.list"));
}

TEST(Sha256, MatchesOnlyTheRightDigest) {
    QTemporaryDir dir;
    const QString script = dir.filePath("gazebo_model.py");
    write_file(script, "print('models')\n");
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash("print('models')\n", QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(sha256_matches(script, digest));
    EXPECT_TRUE(sha256_matches(script, "  " + digest.toUpper() + "\n"));
    EXPECT_FALSE(sha256_matches(script, QString(64, '0')));
    EXPECT_FALSE(sha256_matches(script, digest.left(63)));
    EXPECT_FALSE(sha256_matches(script, ""));
    EXPECT_FALSE(sha256_matches(dir.filePath("missing.py"), digest));
}

TEST(AppendLines, KeepsTheFileAndStartsOnALineOfItsOwn) {
    QTemporaryDir dir;
    const QString bashrc = dir.filePath(".bashrc");
    const QStringList lines = ros_environment_lines(0);
    EXPECT_EQ(lines, QStringList({"source /opt/ros/humble/setup.bash", "export ROS_DOMAIN_ID=0"}));

    EXPECT_EQ(append_lines(bashrc, lines), QString());  // created
    EXPECT_EQ(read_file(bashrc), "source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n");

    write_file(bashrc, "alias ll='ls -l'");  // no line end at its end
    EXPECT_EQ(append_lines(bashrc, lines), QString());
    EXPECT_EQ(append_lines(bashrc, lines), QString());
    EXPECT_EQ(read_file(bashrc),
              "alias ll='ls -l'\nsource /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n"
              "source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n");

    EXPECT_NE(append_lines(dir.filePath("no/such/folder/.bashrc"), lines), QString());
}

TEST(LauncherSettings, DefaultsValuesAndProblems) {
    QTemporaryDir dir;
    const QString path = dir.filePath("launcher.ini");

    LauncherSettings absent = read_launcher_settings(path);
    EXPECT_EQ(absent.station, "arena");
    EXPECT_TRUE(absent.ros2_mirror.isEmpty());
    EXPECT_TRUE(absent.problem.isEmpty());

    write_file(path,
               "[launcher]\nstation = build/bin/arena\nros2_mirror = https://m.example/ros2\n"
               "ros_key = https://k.example/ros.asc\nmodel_script = https://s.example/m.py\n"
               "model_script_sha256 = abc\n");
    LauncherSettings read = read_launcher_settings(path);
    EXPECT_EQ(read.station, "build/bin/arena");
    EXPECT_EQ(read.ros2_mirror, "https://m.example/ros2");
    EXPECT_EQ(read.ros_key, "https://k.example/ros.asc");
    EXPECT_EQ(read.model_script, "https://s.example/m.py");
    EXPECT_EQ(read.model_script_sha256, "abc");
    EXPECT_TRUE(read.problem.isEmpty());

    write_file(path, "station = x\n");  // no section header
    LauncherSettings broken = read_launcher_settings(path);
    EXPECT_EQ(broken.station, "arena");
    EXPECT_FALSE(broken.problem.isEmpty());
}

TEST(QuotedText, IsCutFromMessages) {
    EXPECT_EQ(without_quoted_text("config.ini, line 1: 'sudo = s3cret' stands before the first "
                                  "section header\nconfig.ini, line 4: 'x' is neither"),
              "config.ini, line 1: '...' stands before the first section header\n"
              "config.ini, line 4: '...' is neither");
    EXPECT_EQ(without_quoted_text("cannot read the settings file config.ini: No such file"),
              "cannot read the settings file config.ini: No such file");
}

// The example that the repository ships names the built station and usable addresses.
TEST(LauncherSettings, ShippedExampleIsUsable) {
    const LauncherSettings shipped =
        read_launcher_settings(qEnvironmentVariable("ARENA_SOURCE_DIR") + "/launcher.ini");
    EXPECT_TRUE(shipped.problem.isEmpty()) << shipped.problem.toStdString();
    EXPECT_EQ(shipped.station, "build/bin/arena");
    EXPECT_TRUE(valid_download_address(shipped.ros2_mirror));
    EXPECT_TRUE(valid_download_address(shipped.ros_key));
    EXPECT_TRUE(shipped.model_script.isEmpty());
}

}  // namespace
