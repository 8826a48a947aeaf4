// The install action's step machine with the stand-ins of platform/testbin: the whole
// sequence, the package-source step's failures and the model download choice.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include "../support/test_env.h"
#include "install.h"
#include "install_texts.h"
#include "sandbox.h"

namespace {

using texts::rule;
using texts::star;

// The password mixes a space, a semicolon and a shell substitution, so any unquoted splice into a
// shell line would change the recorded calls. The checks at the end of the whole sequence also
// make sure it never reaches the sandbox log or the details pane.
const QString password = "Pass word;$(x)";
// The [system] sudo key carries the password. login_as and the sudo calls are checked against a
// config that holds it.
const QByteArray config_text =
    "[maze]\nprimary = world/primary.world\n\n[system]\nflag = 0\nsudo = " + password.toUtf8() +
    "\n\n";
const QString source_list = "/etc/apt/sources.list.d/ros2.list";
const QString mirror = "https://mirror.example/ros2/ubuntu";

const QString keyring = "/usr/share/keyrings/ros-archive-keyring.gpg";
const QByteArray fingerprint = "5617 DC0B CAF3 F8AE 533C  A3C2 1CAE 4965 5F62 6E4C";

// Each sudo step is recorded twice: once as the sudo wrapper line and once as the apt line it goes
// on to run. The empty -p prompt is why there are two spaces before the program name.
QStringList sudo_apt(const QString& arguments) {
    return {"sudo -S -k -p  apt " + arguments, "apt " + arguments};
}

// Fixtures are read from the source tree's tests/app/data folder. The Sandbox built with an empty
// password is used only for its read helper.
QByteArray fixture(const char* name) {
    return Sandbox(QString()).read(test_support::arena_qenv("ARENA_SOURCE_DIR") +
                                   "/tests/app/data/" + name);
}

// launcher.ini with the mirror and the key served from a file of the project folder.
QByteArray launcher_ini(const Sandbox& sandbox, const QByteArray& key_file) {
    return "[launcher]\nros2_mirror = " + mirror.toUtf8() + "\nros_key = file://" +
           sandbox.path(key_file).toUtf8() + "\nros_key_fingerprint = " + fingerprint + "\n";
}

// Wraps every call in its own group, so those calls are expected one by one in this order. Groups
// with several entries, such as the killall pairs, hold calls that run side by side.
QList<QStringList> singles(const QStringList& calls) {
    QList<QStringList> groups;
    for (const QString& call : calls) groups << QStringList{call};
    return groups;
}

// Reads what it finds on standard input within a second, and notes that it ran.
const QByteArray model_script =
    "import os, select, sys\n"
    "ready, _, _ = select.select([sys.stdin], [], [], 1.0)\n"
    "data = os.read(sys.stdin.fileno(), 1000) if ready else b''\n"
    "open('model_ran', 'wb').write(b'stdin=' + data)\n";

// True only when all three buttons match on. A mix of enabled and disabled buttons gives false for
// either value of on.
bool all_buttons(const Install& install, bool on) {
    return install.btn_install->isEnabled() == on && install.btn_config->isEnabled() == on &&
           install.btn_launch->isEnabled() == on;
}

}  // namespace

class InstallTest : public QObject {
    Q_OBJECT
private slots:
    // Closing an Install window, for example after a screenshot, must not end the event loop that
    // later test cases still rely on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void whole_install_sequence() {
        Sandbox sandbox(password);
        sandbox.write("config.ini", config_text);
        sandbox.write("ros.asc", fixture("test_key.asc"));
        sandbox.write("launcher.ini", launcher_ini(sandbox, "ros.asc"));
        sandbox.write(sandbox.home(".bashrc"),
                      "source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0");
        sandbox.write(sandbox.machine_file(source_list), "deb old one\ndeb old two\n");

        Install install;

        short_pacing(install);
        login_as(install, "alice");
        QTest::mouseClick(install.btn_install, Qt::LeftButton);
        // The click disables all three buttons at once, before any step has finished.
        QVERIFY(all_buttons(install, false));
        // Step 12 (or later) has begun; ticking now is too late: step 11 read the choice.
        QTRY_VERIFY_WITH_TIMEOUT(install.id >= 12 && install.id <= 14, 120000);
        // The box is ticked after step 11 has read it, so the run takes the no-download branch.
        // The topics below show this as "11.你选择了不下载Gazebo模型".
        install.rbtn_download->click();
        QTRY_COMPARE_WITH_TIMEOUT(install.id, 14.0, 60000);
        // Because the tick came too late, flag stays false.
        QVERIFY(!install.flag);
        QVERIFY(all_buttons(install, true));

        // The order of every program the sandbox records, from the sudo password check through
        // package source, key, ROS 2 and Gazebo installs to the Gazebo test.
        QList<QStringList> expected = singles(
            QStringList{"sudo -S -k -p  true"} + sudo_apt("update") + sudo_apt("upgrade -y") +
            sudo_apt("install curl -y") +
            QStringList{"dpkg --print-architecture", "lsb_release -cs",
                        "sudo -S -k -p  tee " + source_list, "tee " + source_list} +
            sudo_apt("install curl gnupg2 -y") +
            QStringList{"sudo -S -k -p  tee " + keyring, "tee " + keyring} + sudo_apt("update") +
            sudo_apt("upgrade -y") + sudo_apt("install ros-humble-desktop -y") +
            sudo_apt("install python3-argcomplete -y") +
            sudo_apt("install python3-colcon-common-extensions -y") + QStringList{"ros2 -h"} +
            sudo_apt("install gazebo -y") + QStringList{"gazebo"});
        // The Gazebo test window is closed by killing client and server together, so their order
        // is not fixed.
        expected << QStringList{"killall -9 gzclient", "killall -9 gzserver"};
        expected << singles(sudo_apt("install ros-humble-gazebo-* -y"));
        expected << QStringList{
            "gazebo --verbose -s libgazebo_ros_init.so -s "
            "libgazebo_ros_factory.so /opt/ros/humble/share/gazebo_plugins/"
            "worlds/gazebo_ros_diff_drive_demo.world",
            "ros2 topic pub -t 5 /demo/cmd_demo geometry_msgs/msg/Twist "
            "{linear: {x: 0.2,y: 0,z: 0},angular: {x: 0,y: 0,z: 0}}"};
        expected << QStringList{"killall -9 gzclient", "killall -9 gzserver"};
        // The total is counted over all groups, and the wait lasts until that many calls have been
        // recorded. Without it the final kills could still be running when the lists are compared.
        int count = 0;
        for (const QStringList& group : expected) count += group.size();
        QTRY_COMPARE(sandbox.calls().size(), count);  // the last kills run side by side
        // compare_calls gives an empty string on a match and otherwise a message that describes
        // the difference.
        const QString message = compare_calls(sandbox.calls(), expected);
        QVERIFY2(message.isEmpty(), qPrintable(message));

        QCOMPARE(install.pte_topics->toPlainText(),
                 QStringList({"Ubuntu用户密码验证通过",
                              "开始进行安装前准备工作",
                              rule,
                              "准备结束，安装即将开始",
                              rule,
                              "1.更换国内源, 华为源",
                              rule,
                              "2.添加秘钥",
                              "    2.1安装依赖软件",
                              "    2.2下载秘钥",
                              "    2.3添加秘钥",
                              rule,
                              "3.系统包更新",
                              "    3.1获取系统包更新",
                              "    3.2开始系统包升级",
                              rule,
                              "4.安装ROS2——Humble",
                              rule,
                              "5.安装额外依赖",
                              rule,
                              "6.添加环境变量",
                              rule,
                              "7.安装功能包编译工具 colcon",
                              rule,
                              "8.测试ROS2是否安装成功",
                              rule,
                              "9.安装Gazebo11",
                              rule,
                              "10.测试Gazebo是否安装成功",
                              rule,
                              "请在5秒内选择 是否下载安装官方提供的Gazebo模型",
                              rule,
                              "11.你选择了不下载Gazebo模型",
                              rule,
                              "12.安装ROS2和Gazebo之间通信的桥梁: gazebo_ros_pkgs",
                              rule,
                              "13.测试gazebo_ros_pkgs是否安装成功",
                              "    13.1启动Gazebo并加载ROS2插件和两轮小车模型",
                              "    13.2发布命令，驱动小车模型移动",
                              star,
                              "ROS2和Gazebo安装成功",
                              "请点击 一键配置",
                              star})
                     .join('\n'));
        // The details pane holds program output between the step lines, so only fixed fragments
        // are searched for instead of the whole text.
        const QString details = install.pte_details->toPlainText();
        for (const QString& part :
             {QString(
                  "获取系统包更新\n" + rule +
                  "\n开始系统包升级\n10s等待\n"
                  "1.若系统弹窗要求重启电脑，请选择重启。\n  重启后，请重新运行本工具，继续安装\n" +
                  rule + "\n安装curl\n" + rule + "\n准备结束，安装即将开始\n" + rule),
              QString("8.测试ROS2是否安装成功\nusage: ros2 [-h]"),
              QString(
                  "如果Gazebo成功启动，说明安装成功。5秒后会自动关闭。\nGazebo自动关闭, 继续安装\n"
                  "安装继续。\n" +
                  rule +
                  "\n即将下载安装Gazebo模型, 由于模型文件较多, 下载安装时间可能超过20分钟。"
                  "请在5秒内做出选择\n" +
                  rule + "\n11.你选择了不下载Gazebo模型"),
              QString("    13.2发布命令，驱动小车模型移动\nGazebo自动关闭, 继续安装\n" + star +
                      "\nROS2和Gazebo安装成功\n请点击 一键配置，进行必要的环境配置。\n" + star)}) {
            QVERIFY2(details.contains(part), qPrintable(part + "\n--- not in ---\n" + details));
        }
        QVERIFY(details.endsWith(star));

        // The old two-line list is replaced in full, not appended to. amd64 and jammy come from
        // the recorded dpkg and lsb_release calls.
        QCOMPARE(sandbox.read(sandbox.machine_file(source_list)),
                 "deb [arch=amd64 signed-by=" + keyring.toUtf8() + "] " + mirror.toUtf8() +
                     " jammy main\n");
        // The keyring receives the binary form that matches the .gpg fixture, not the armored text
        // that was served.
        QCOMPARE(sandbox.read(sandbox.machine_file(keyring)), fixture("test_key.gpg"));
        // No key file is left behind in the working directory.
        QVERIFY(!QFile::exists("ZLN_KEY.txt"));
        // Every step program got nothing on its standard input, and its end.
        const QStringList records = sandbox.stdin_records();
        // Fifteen step programs are recorded. Each record ends with the tab-separated eof marker,
        // which means its input was empty and closed.
        QCOMPARE(records.size(), 15);
        for (const QString& record : records) {
            QVERIFY2(record.endsWith("\teof\t"), qPrintable(record));
        }
        // The lines are appended even though .bashrc already holds them. A newline is put first
        // because the existing text did not end with one.
        QCOMPARE(sandbox.read(sandbox.home(".bashrc")),
                 QByteArray("source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n"
                            "source /opt/ros/humble/setup.bash\nexport ROS_DOMAIN_ID=0\n"));
        QVERIFY(!sandbox.log_text().contains(password.toUtf8()));
        QVERIFY(!details.contains(password));
        save_screenshot(&install, "app_installer_after_install.png");
    }

    void package_source_failure_ends_the_install_data() {
        QTest::addColumn<QByteArray>("launcher_ini");
        QTest::addColumn<QByteArray>("env_name");
        QTest::addColumn<QByteArray>("env_value");
        QTest::addColumn<QString>("reason");
        // Has a mirror but no key settings. This is enough because every row stops at step 1,
        // before the key is needed.
        const QByteArray good = "[launcher]\nros2_mirror = " + mirror.toUtf8() + "\n";
        QTest::newRow("no mirror set")
            << QByteArray("[launcher]\n") << QByteArray() << QByteArray()
            << "launcher.ini中没有设置ROS2软件源地址([launcher]节的ros2_mirror)";
        QTest::newRow("mirror of several words")
            << QByteArray("[launcher]\nros2_mirror = https://m.example/ros2 jammy main\n")
            << QByteArray() << QByteArray()
            << "launcher.ini中的ROS2软件源地址无效: https://m.example/ros2 jammy main";
        // The sudo program in the sandbox now expects another password, so the saved one is
        // refused. Its two error lines become the reason.
        QTest::newRow("password no longer right")
            << good << QByteArray("TESTBIN_SUDO_PASSWORD") << QByteArray("changed")
            << "Sorry, try again.\nsudo: 1 incorrect password attempt";
        QTest::newRow("dpkg prints no architecture")
            << good << QByteArray("TESTBIN_DPKG_STDOUT") << QByteArray()
            << "dpkg --print-architecture printed no architecture";
    }

    // Starts at the end of the preparation (id 0.3), as after the third preparation step.
    void package_source_failure_ends_the_install() {
        QFETCH(QByteArray, launcher_ini);
        QFETCH(QByteArray, env_name);
        QFETCH(QByteArray, env_value);
        QFETCH(QString, reason);
        Sandbox sandbox(password);
        sandbox.write("config.ini", config_text);
        sandbox.write("launcher.ini", launcher_ini);
        // An empty env_name means the row changes no environment variable.
        if (!env_name.isEmpty()) sandbox.set_env(env_name.constData(), env_value);
        sandbox.write(sandbox.machine_file(source_list), "deb old\n");
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        // The buttons are disabled by hand, as the install click would do. Their re-enabling is
        // the sign that the run was aborted.
        install.btn_install->setEnabled(false);
        install.btn_config->setEnabled(false);
        install.btn_launch->setEnabled(false);
        // Ids are fractional: 0.3 is the last preparation step, and process_run continues from it.
        install.id = 0.3;
        install.process_run();
        QTRY_VERIFY_WITH_TIMEOUT(all_buttons(install, true), 30000);
        // An abort leaves id at 1.0. The half-second wait below shows that no later step is
        // started.
        QCOMPARE(install.id, 1.0);
        QVERIFY(install.pte_details->toPlainText().endsWith(
            rule + "\n1.更换国内源, 华为源\n" + reason +
            "\n更换华为源失败, 中止安装. 请勾选 “软件和更新” 中的 main、universe、restricted "
            "和 multiverse四项"));
        QTest::qWait(500);
        QCOMPARE(install.id, 1.0);
        // A failed source step leaves the old list untouched and never runs apt.
        QCOMPARE(sandbox.read(sandbox.machine_file(source_list)), QByteArray("deb old\n"));
        for (const QString& call : sandbox.calls()) {
            QVERIFY2(!call.startsWith("apt"), qPrintable(call));
        }
    }

    void ticked_model_download_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("note");
        // The digest of the exact script bytes, so the accepted row matches and the other rows
        // differ only in their settings.
        const QString right = QString::fromLatin1(
            QCryptographicHash::hash(model_script, QCryptographicHash::Sha256).toHex());
        QTest::newRow("accepted script runs")
            << "https://models.example/m.py" << right << true << QString();
        QTest::newRow("script with another digest is not run")
            << "https://models.example/m.py" << QString(64, 'a') << false
            << "校验失败(SHA-256不符)";
        QTest::newRow("no digest set: not run") << "https://models.example/m.py" << QString()
                                                << false << "没有设置模型脚本的SHA-256校验值";
        QTest::newRow("no address: no download")
            << QString() << right << false << "没有设置模型脚本下载地址";
    }

    // Starts where the prompt hands over to step 11 (id 10), the box ticked.
    void ticked_model_download() {
        QFETCH(QString, address);
        QFETCH(QString, digest);
        QFETCH(bool, runs);
        QFETCH(QString, note);
        Sandbox sandbox(password);
        sandbox.write("config.ini", config_text);
        sandbox.write("model.py", model_script);
        // The wget program in the sandbox serves this file's content to whatever target it is
        // given.
        sandbox.set_env("TESTBIN_WGET_FILE", sandbox.path("model.py").toUtf8());
        // address and digest may be empty. This covers the missing-address and missing-digest
        // rows.
        sandbox.write("launcher.ini", "[launcher]\nmodel_script = " + address.toUtf8() +
                                          "\nmodel_script_sha256 = " + digest.toUtf8() + "\n");
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        install.rbtn_download->click();
        // id 10 is where the prompt hands over, and the box was ticked before, so step 11 reads it
        // as chosen.
        install.id = 10;
        // Clearing topics lets the startsWith check below see only the lines written from step 11
        // on.
        install.pte_topics->clear();
        install.process_run();
        // flag is already true when process_run returns. The ticked choice is taken in before
        // anything runs in the background.
        QVERIFY(install.flag);
        // On to the end, so that step 13's programs have run (the sandbox waits for them).
        QTRY_COMPARE_WITH_TIMEOUT(install.id, 14.0, 60000);

        const QString target = sandbox.home(".gazebo/gazebo_model.py");
        QStringList expected;
        // The wget call is expected only when an address is set. With no address the first
        // recorded call is the gazebo_ros_pkgs install.
        if (!address.isEmpty()) expected << "wget " + address + " -O " + target;
        expected << sudo_apt("install ros-humble-gazebo-* -y");
        // Only the leading calls are compared. Step 13's programs follow, and their order is
        // tested in the whole sequence.
        QCOMPARE(sandbox.calls().mid(0, expected.size()), expected);
        QCOMPARE(QFile::exists("model_ran"), runs);
        // The accepted script runs with nothing on its standard input. Its record is exactly
        // "stdin=".
        if (runs) QCOMPARE(sandbox.read("model_ran"), QByteArray("stdin="));
        QVERIFY(install.pte_topics->toPlainText().startsWith(
            rule + "\n11.你选择了下载安装Gazebo模型! \n" + rule + "\n12."));
        const QString details = install.pte_details->toPlainText();
        QVERIFY(details.contains(
            rule + "\n11.你选择了下载安装Gazebo模型, 时间可能超过20分钟, 请悉知! \n"));
        if (!note.isEmpty()) QVERIFY2(details.contains(note), qPrintable(details));
    }

    void signing_key_check_data() {
        QTest::addColumn<QByteArray>("served");  // empty: the download fails
        QTest::addColumn<QString>("stop");       // empty: the key is added
        QTest::newRow("right key") << fixture("test_key.asc") << QString();
        QTest::newRow("another key")
            << fixture("other_key.asc")
            << "下载的秘钥指纹EB2528C41D3586C58148E3CCFC94288D63BE5DFE与launcher.ini中的"
               "ros_key_fingerprint(5617DC0BCAF3F8AE533CA3C21CAE49655F626E4C)不符, "
               "秘钥未被添加, 中止安装。";
        QTest::newRow("right key with a second one")
            << fixture("two_keys.asc")
            << "下载的秘钥不可用: 应当恰好含有一个主公钥, 实际为2个。中止安装, "
               "请检查秘钥下载地址(ros_key)。";
        QTest::newRow("download fails")
            << QByteArray()
            << "秘钥下载失败, 中止安装。请检查网络连接和launcher.ini中的"
               "秘钥下载地址(ros_key)后重新安装。";
    }

    // Starts with step 2.1 (id 1, as after the package source).
    void signing_key_check() {
        QFETCH(QByteArray, served);
        QFETCH(QString, stop);
        Sandbox sandbox(password);
        sandbox.write("config.ini", config_text);
        if (!served.isEmpty()) sandbox.write("ros.asc", served);
        sandbox.write("launcher.ini", launcher_ini(sandbox, "ros.asc"));
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        install.btn_install->setEnabled(false);
        install.id = 1;
        install.process_run();
        if (stop.isEmpty()) {
            // On success the run moves past the key steps, to 3.1 or later, and the keyring must
            // hold the binary key.
            QTRY_VERIFY_WITH_TIMEOUT(install.id >= 3.1, 30000);
            QCOMPARE(sandbox.read(sandbox.machine_file(keyring)), fixture("test_key.gpg"));
            return;
        }
        // Every failing row aborts the install. The re-enabled install button is the signal to
        // start the checks.
        QTRY_VERIFY_WITH_TIMEOUT(install.btn_install->isEnabled(), 30000);
        QVERIFY(all_buttons(install, true));
        QVERIFY2(install.pte_details->toPlainText().endsWith("    2.3添加秘钥\n" + stop),
                 qPrintable(install.pte_details->toPlainText()));
        QVERIFY(install.pte_topics->toPlainText().endsWith(stop));
        QTest::qWait(500);
        // The abort keeps id at 2.3, and neither the keyring file nor a tee to it may appear.
        QCOMPARE(install.id, 2.3);
        QVERIFY(!QFile::exists(sandbox.machine_file(keyring)));
        QVERIFY(!sandbox.calls().contains("tee " + keyring));
    }

    // The ROS 2 test runs beside the event loop; hanging, it is ended with its pipeline
    // by the bound, and the install goes on (the test gives no verdict).
    void ros2_test_that_hangs_is_ended() {
        Sandbox sandbox(password);
        sandbox.write("config.ini", config_text);
        // step_timeout sets a two-second bound on each step's programs, and TESTBIN_ROS2_STALL
        // makes ros2 hang for far longer.
        sandbox.write("launcher.ini", "[launcher]\nstep_timeout = 2\n");
        sandbox.set_env("TESTBIN_ROS2_STALL", "120");
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        install.id = 7;
        install.process_run();
        // process_run returns at once with id 8. The ROS 2 test runs beside the event loop and
        // does not block it.
        QCOMPARE(install.id, 8.0);
        QVERIFY(install.pte_details->toPlainText().endsWith("8.测试ROS2是否安装成功"));
        // With short pacing the next step may already have written its line after it.
        QTRY_VERIFY_WITH_TIMEOUT(
            install.pte_details->toPlainText().contains("sh: 命令在2秒内没有结束, 已终止"), 30000);
        // After the bound ends the hanging pipeline, the install still reaches step 9.
        QTRY_VERIFY_WITH_TIMEOUT(install.id >= 9, 30000);
    }

    // A failed step is followed by the next one, but the end names it instead of success.
    void failed_step_is_named_at_the_end() {
        Sandbox sandbox(password);
        sandbox.write("config.ini", config_text);
        // Every apt call exits with 100, so each apt-based step from step 12 on fails.
        sandbox.set_env("TESTBIN_APT_EXIT", "100");
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        // Starting at id 11 runs steps 12 and 13 only. The gazebo_ros_pkgs install is the one apt
        // step, so it alone is named.
        install.id = 11;
        install.process_run();
        QTRY_COMPARE_WITH_TIMEOUT(install.id, 14.0, 60000);
        QVERIFY(all_buttons(install, true));
        const QString topics = install.pte_topics->toPlainText();
        QVERIFY2(topics.endsWith(star +
                                 "\n安装没有全部成功, 失败的步骤: "
                                 "12.安装ROS2和Gazebo之间通信的桥梁: gazebo_ros_pkgs\n"
                                 "请查看详细信息后重新安装\n" +
                                 star),
                 qPrintable(topics));
        // On failure the success line must appear in neither pane.
        QVERIFY(!topics.contains("ROS2和Gazebo安装成功"));
        QVERIFY(!install.pte_details->toPlainText().contains("ROS2和Gazebo安装成功"));
    }
};

// Builds the QApplication that the widgets need, then runs every private slot in order.
QTEST_MAIN(InstallTest)
#include "install_test.moc"
