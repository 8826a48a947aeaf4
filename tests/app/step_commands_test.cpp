// The install steps' pieces that need no window, and the launcher's own settings file.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "../support/child_death.h"
#include "../support/test_env.h"
#include "launcher_settings.h"
#include "settings/settings.h"
#include "signing_key.h"
#include "step_commands.h"
#include "sudo_check.h"

namespace {

// The return value of write is not checked; only a failed open fails the test.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// platform/testbin, whose stand-ins must come first on the script's PATH.
QString testbin() {
    const QString dir = test_support::arena_qenv("ARENA_SOURCE_DIR") + "/platform/testbin";
    for (const char* name : {"sudo", "tee", "dpkg", "lsb_release"}) {
        if (!QFileInfo(dir + "/" + name).isExecutable()) return QString();
    }
    return dir;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A missing file reads as "<missing>", so a comparison can tell it from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(DownloadAddress, OnlyOneWordWithAScheme) {
    // Only a single word carrying a scheme passes. Spaces, newlines, tabs, a missing scheme or a
    // leading '-' fail, while '$(...)' inside one word passes.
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
// literal (no command substitution from it), the old file replaced; sudo takes the
// password line itself even while it holds credentials, tee gets only the source line.
TEST(SourceListScript, WritesOneLiteralLineThroughSudoTee) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString testbin = ::testbin();
    ASSERT_FALSE(testbin.isEmpty()) << "platform/testbin not found (ARENA_SOURCE_DIR)";
    const QString machine = dir.filePath("machine");
    const QString list = machine + "/etc/apt/sources.list.d/ros2.list";
    QDir().mkpath(machine + "/etc/apt/sources.list.d");
    // Two old lines show that the file is replaced, not appended to.
    write_file(list, "deb old line one\ndeb old line two\n");
    // An empty cache file stands for held credentials. The expected log shows sudo -k, which still
    // reads the password line.
    write_file(dir.filePath("sudo.cache"), "");  // credentials left by an earlier sudo

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", testbin + ":" + env.value("PATH"));
    env.insert("TESTBIN_LOG", dir.filePath("log"));
    env.insert("TESTBIN_TEE_ROOT", machine);
    env.insert("TESTBIN_SUDO_CACHE", dir.filePath("sudo.cache"));
    // Overrides dpkg's answer, which is why the expected line says arch=arm64.
    env.insert("TESTBIN_DPKG_STDOUT", "arm64\n");
    env.insert("TESTBIN_SUDO_PASSWORD", "pw '$(id>pwned3)");
    env.insert("TESTBIN_STDIN_LOG", dir.filePath("stdin"));
    const QString mirror = "http://m.example/$(id>pwned)`id>pwned2`";
    QProcess sh;
    test_support::die_with_test(sh);
    sh.setProcessEnvironment(env);
    sh.setWorkingDirectory(dir.path());
    sh.setProcessChannelMode(QProcess::MergedChannels);
    // "sh" becomes $0, the mirror $1 and the keyring path $2 of the script.
    sh.start("sh", {"-c", source_list_script(), "sh", mirror, "/usr/share/keyrings/k.gpg"});
    ASSERT_TRUE(sh.waitForStarted(30000));
    sh.write("pw '$(id>pwned3)\n");
    sh.closeWriteChannel();
    ASSERT_TRUE(sh.waitForFinished(30000));

    // Output and errors are merged, so an empty result means the script printed nothing at all.
    EXPECT_EQ(sh.readAll(), QByteArray());
    EXPECT_EQ(read_file(list),
              ("deb [arch=arm64 signed-by=/usr/share/keyrings/k.gpg] " + mirror + " jammy main\n")
                  .toUtf8());
    // None of the marker files named in the mirror or the password may have been created by shell
    // substitution.
    for (const char* name : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name;
    }
    // The empty field between -p and tee is the empty prompt argument.
    EXPECT_EQ(read_file(dir.filePath("log")),
              "dpkg\t--print-architecture\nlsb_release\t-cs\n"
              "sudo\t-S\t-k\t-p\t\ttee\t/etc/apt/sources.list.d/ros2.list\n"
              "tee\t/etc/apt/sources.list.d/ros2.list\n");
    // Only dpkg and lsb_release are recorded, each having got end of file.
    EXPECT_EQ(read_file(dir.filePath("stdin")),
              "dpkg --print-architecture\teof\t\nlsb_release -cs\teof\t\n");
}

TEST(SourceListScript, SaysWhatFailedWhenAToolPrintsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(testbin().isEmpty()) << "platform/testbin not found (ARENA_SOURCE_DIR)";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", testbin() + ":" + env.value("PATH"));
    env.insert("TESTBIN_TEE_ROOT", dir.path());
    // An empty code name must stop the script before tee writes anything.
    env.insert("TESTBIN_LSB_RELEASE_STDOUT", "");
    QProcess sh;
    test_support::die_with_test(sh);
    sh.setProcessEnvironment(env);
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start("sh", {"-c", source_list_script(), "sh", "https://m.example/ros2", "/k.gpg"});
    sh.closeWriteChannel();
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
    // Surrounding whitespace and upper case are accepted.
    EXPECT_TRUE(sha256_matches(script, "  " + digest.toUpper() + "\n"));
    // A digest of the right length but the wrong value, a 63-character prefix, an empty digest and
    // a missing file are all rejected.
    EXPECT_FALSE(sha256_matches(script, QString(64, '0')));
    EXPECT_FALSE(sha256_matches(script, digest.left(63)));
    EXPECT_FALSE(sha256_matches(script, ""));
    EXPECT_FALSE(sha256_matches(dir.filePath("missing.py"), digest));
}

TEST(AppendLines, KeepsTheFileAndStartsOnALineOfItsOwn) {
    QTemporaryDir dir;
    const QString bashrc = dir.filePath(".bashrc");
    // The argument 0 becomes ROS_DOMAIN_ID=0.
    const QStringList lines = ros_environment_lines(0);
    EXPECT_EQ(lines, QStringList({"source /opt/ros/humble/setup.bash", "export ROS_DOMAIN_ID=0"}));

    // An empty result means success; a missing file is created.
    EXPECT_EQ(append_lines(bashrc, lines), QString());  // created
    EXPECT_EQ(read_file(bashrc), "source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n");

    // A line end is added first because the existing file lacks one at its end.
    write_file(bashrc, "alias ll='ls -l'");  // no line end at its end
    EXPECT_EQ(append_lines(bashrc, lines), QString());
    // A second call appends the lines again; nothing is skipped as already present.
    EXPECT_EQ(append_lines(bashrc, lines), QString());
    EXPECT_EQ(read_file(bashrc),
              "alias ll='ls -l'\nsource /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n"
              "source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n");

    // A folder that does not exist gives a non-empty message instead of an exception.
    EXPECT_NE(append_lines(dir.filePath("no/such/folder/.bashrc"), lines), QString());
}

TEST(LauncherSettings, DefaultsValuesAndProblems) {
    QTemporaryDir dir;
    const QString path = dir.filePath("launcher.ini");

    // A missing file is not a problem and yields the defaults.
    LauncherSettings absent = read_launcher_settings(path);
    EXPECT_EQ(absent.station, "arena");
    EXPECT_TRUE(absent.ros2_mirror.isEmpty());
    EXPECT_TRUE(absent.problem.isEmpty());

    write_file(path,
               "[launcher]\nstation = build/bin/arena\nros2_mirror = https://m.example/ros2\n"
               "ros_key = https://k.example/ros.asc\nmodel_script = https://s.example/m.py\n"
               "model_script_sha256 = abc\nros_key_fingerprint = C1CF 6E31\n"
               "step_timeout = 30\nsudo_timeout = 5\n");
    LauncherSettings read = read_launcher_settings(path);
    EXPECT_EQ(read.ros_key_fingerprint, "C1CF 6E31");
    EXPECT_EQ(read.step_timeout_s, 30);
    EXPECT_EQ(read.sudo_timeout_s, 5);
    EXPECT_EQ(read.station, "build/bin/arena");
    EXPECT_EQ(read.ros2_mirror, "https://m.example/ros2");
    EXPECT_EQ(read.ros_key, "https://k.example/ros.asc");
    EXPECT_EQ(read.model_script, "https://s.example/m.py");
    EXPECT_EQ(read.model_script_sha256, "abc");
    EXPECT_TRUE(read.problem.isEmpty());

    // Without the [launcher] header the key is not taken, the default stays and a problem is
    // reported.
    write_file(path, "station = x\n");  // no section header
    LauncherSettings broken = read_launcher_settings(path);
    EXPECT_EQ(broken.station, "arena");
    EXPECT_FALSE(broken.problem.isEmpty());
    // Zero, a non-number and a value too large each report a problem, and step_timeout_s stays
    // 7200 in every case, including the bad sudo_timeout.
    for (const char* bound : {"step_timeout = 0", "sudo_timeout = ten", "step_timeout = 99999"}) {
        write_file(path, QByteArray("[launcher]\n") + bound + "\n");
        const LauncherSettings bad = read_launcher_settings(path);
        EXPECT_FALSE(bad.problem.isEmpty()) << bound;
        EXPECT_EQ(bad.step_timeout_s, 7200);
    }
}

// Read errors of config.ini keep their line numbers and lose every quoted text, also a
// quote that holds a quote mark of its own.
TEST(SettingsProblem, QuotesNothingOfTheFile) {
    const QString passwords[] = {"s3cr'et", "it's", "a'b'c'", "'", "x 'y\"q", "%(q)s'z"};
    for (const QString& password : passwords) {
        settings::Settings config;
        QString message;
        try {
            config.read_text("[system]\nflag = 0\nsudo " + password + "\n", "config.ini");
        } catch (const settings::Error& e) {
            message = QString::fromStdString(e.what());
        }
        ASSERT_FALSE(message.isEmpty()) << password.toStdString();
        const QString shown = settings_problem_without_values(message);
        // Only the fixed line-3 message may remain, with no part of the line quoted.
        EXPECT_EQ(shown.toStdString(), "第3行格式错误") << message.toStdString();
    }
    // A message with no quoted text passes unchanged.
    EXPECT_EQ(settings_problem_without_values("无法读取设置文件 config.ini（No such file）"),
              "无法读取设置文件 config.ini（No such file）");
}

TEST(SudoCheck, OutcomesHaveTheirOwnTexts) {
    struct Case {
        bool started, timed_out, normal;
        int code;
        QByteArray error;
        SudoCheck outcome;
    };
    // Eight cases lead to six outcomes: two stderr texts each lead to wrong_password and to
    // not_a_sudoer.
    const Case cases[] = {
        {true, false, true, 0, "", SudoCheck::passed},
        {true, false, true, 1, "Sorry, try again.\nsudo: 1 incorrect password attempt\n",
         SudoCheck::wrong_password},
        {true, false, true, 1, "sudo: no password was provided\n", SudoCheck::wrong_password},
        {true, false, true, 1,
         "alice is not in the sudoers file.  This incident will be reported.\n",
         SudoCheck::not_a_sudoer},
        {true, false, true, 1, "Sorry, user alice may not run sudo on host.\n",
         SudoCheck::not_a_sudoer},
        {false, false, false, -1, "", SudoCheck::missing},
        {true, true, false, 9, "", SudoCheck::stalled},
        {true, false, false, 11, "", SudoCheck::failed},
    };
    QStringList seen;
    for (const Case& c : cases) {
        const SudoCheck outcome =
            classify_sudo_check(c.started, c.timed_out, c.normal, c.code, c.error);
        EXPECT_EQ(outcome, c.outcome) << c.error.constData();
        const SudoCheckTexts texts = sudo_check_texts(outcome, 60);
        if (!seen.contains(texts.details)) seen << texts.details;
    }
    // Collecting the distinct detail texts proves that each of the six outcomes has its own.
    EXPECT_EQ(seen.size(), 6);  // one text per outcome
    // The stalled text includes the timeout that was passed in.
    EXPECT_TRUE(sudo_check_texts(SudoCheck::stalled, 42).details.contains("42"));
}

TEST(SudoCheck, LineBreaksAreFound) {
    // A carriage return and U+2028 count as line breaks, besides '\n'.
    for (const QString& text : {QString("ab\ncd"), QString("ab\r"), QString("\u2028x")}) {
        EXPECT_TRUE(has_line_break(text)) << text.toStdString();
    }
    // Tabs, quotes and an empty string do not.
    for (const QString& text : {QString("ab cd"), QString("a\tb'\"%$"), QString()}) {
        EXPECT_FALSE(has_line_break(text)) << text.toStdString();
    }
}

QByteArray fixture(const char* name) {
    // A missing fixture reads as "<missing>", which then fails the comparisons.
    return read_file(test_support::arena_qenv("ARENA_SOURCE_DIR") + "/tests/app/data/" + name);
}

// Keys made and dearmored by gpg; the fingerprints are those that gpg shows.
TEST(SigningKey, FingerprintAndKeyringOfOneKey) {
    const SigningKey key = read_armored_key(fixture("test_key.asc"));
    EXPECT_TRUE(key.problem.isEmpty()) << key.problem.toStdString();
    EXPECT_EQ(key.fingerprint, "5617DC0BCAF3F8AE533CA3C21CAE49655F626E4C");
    // The keyring must equal the binary key that gpg produced from the same armored file.
    EXPECT_EQ(key.keyring, fixture("test_key.gpg"));
    EXPECT_EQ(read_armored_key(fixture("other_key.asc")).fingerprint,
              "EB2528C41D3586C58148E3CCFC94288D63BE5DFE");
    // Spaces are dropped and letters put in upper case. A fingerprint that is too short yields an
    // empty string.
    EXPECT_EQ(normalized_fingerprint("5617 dc0b CAF3 F8AE 533C  A3C2 1CAE 4965 5F62 6E4C"),
              key.fingerprint);
    EXPECT_EQ(normalized_fingerprint("5617DC0B"), QString());
}

TEST(SigningKey, AnythingButOnePublicKeyIsRefused) {
    const QByteArray good = fixture("test_key.asc");
    QByteArray truncated = good;
    // Cuts 60 bytes starting 40 past the blank line that ends the header, so the damage lies
    // inside the encoded body.
    truncated.remove(good.indexOf("\n\n") + 40, 60);
    const QByteArray cases[] = {
        fixture("two_keys.asc"),  // a second primary key would be trusted as well
        truncated,
        QByteArray("<html>404 Not Found</html>\n"),
        QByteArray(),
        QByteArray(good).replace("PUBLIC KEY BLOCK-----\n\n", "PUBLIC KEY BLOCK-----\n\n!!!!"),
    };
    for (const QByteArray& text : cases) {
        const SigningKey key = read_armored_key(text);
        // Every refusal carries a problem text and leaves the keyring empty.
        EXPECT_FALSE(key.problem.isEmpty()) << text.constData();
        EXPECT_TRUE(key.keyring.isEmpty());
    }
}

// The example that the repository ships names the built station and usable addresses.
TEST(LauncherSettings, ShippedExampleIsUsable) {
    const LauncherSettings shipped =
        read_launcher_settings(test_support::arena_qenv("ARENA_SOURCE_DIR") + "/launcher.ini");
    EXPECT_TRUE(shipped.problem.isEmpty()) << shipped.problem.toStdString();
    EXPECT_EQ(shipped.station, "build/bin/arena");
    EXPECT_TRUE(valid_download_address(shipped.ros2_mirror));
    EXPECT_TRUE(valid_download_address(shipped.ros_key));
    // The shipped fingerprint must normalize to the full 40 characters.
    EXPECT_EQ(normalized_fingerprint(shipped.ros_key_fingerprint).size(), 40);
    // The shipped file names no model script.
    EXPECT_TRUE(shipped.model_script.isEmpty());
}

}  // namespace
