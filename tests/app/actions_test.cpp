// The password check that opens every action, the station launch and the configure
// action, with the stand-ins of platform/testbin.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "install.h"
#include "install_texts.h"
#include "sandbox.h"

namespace {

QByteArray config_with(const QString& stored) {
    return "[maze]\nprimary = world/primary.world\n\n[system]\nflag = 0\nsudo = " +
           stored.toUtf8() + "\n\n";
}

bool buttons_enabled(const Install& install, bool install_on, bool config_on, bool launch_on) {
    return install.btn_install->isEnabled() == install_on &&
           install.btn_config->isEnabled() == config_on &&
           install.btn_launch->isEnabled() == launch_on;
}

// A station program that writes its argument count, arguments and folder to a file.
void make_station(Sandbox& sandbox, const QString& where) {
    sandbox.write(where,
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } "
                  "> station_args\n");
    QFile::setPermissions(where, QFile::permissions(where) | QFile::ExeOwner);
}

}  // namespace

class ActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void password_check_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("cached");  // sudo holds credentials of an earlier call
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("sudo_after");
        QTest::newRow("empty field, stored password right")
            << ""
            << "stored pw"
            << "stored pw" << false << true << "stored pw";
        QTest::newRow("typed password right") << "typed $(pw)!"
                                              << "old"
                                              << "typed $(pw)!" << false << true << "typed $(pw)!";
        QTest::newRow("typed password wrong") << "nope"
                                              << "stored pw"
                                              << "stored pw" << false << false << "stored pw";
        QTest::newRow("empty field, stored password wrong") << ""
                                                            << "old"
                                                            << "new" << false << false << "old";
        QTest::newRow("wrong password with cached credentials")
            << "nope"
            << "stored pw"
            << "stored pw" << true << false << "stored pw";
    }

    // Launch without a station program: after a passed check it stops at the missing
    // program, which shows that the check passed.
    void password_check() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, machine);
        QFETCH(bool, cached);
        QFETCH(bool, passes);
        QFETCH(QString, sudo_after);
        Sandbox sandbox(machine);
        sandbox.write("config.ini", config_with(stored));
        if (cached) sandbox.write("sudo.cache", "");
        Install install;
        login_as(install, "alice");
        QTest::keyClicks(install.lineedit, typed);
        install.pte_topics->appendPlainText("old text");
        QTest::mouseClick(install.btn_launch, Qt::LeftButton);

        QCOMPARE(sandbox.calls(), QStringList{"sudo -S -k true"});
        if (passes) {
            QCOMPARE(install.pte_topics->toPlainText(),
                     QString("Ubuntu用户密码验证通过\n错误, launch文件不存在"));
            QCOMPARE(install.pte_details->toPlainText(),
                     QString("Ubuntu用户密码验证通过, 继续进行......\n错误, launch文件不存在"));
            QVERIFY(buttons_enabled(install, false, false, false));
        } else {
            QCOMPARE(install.pte_topics->toPlainText(), QString("Ubuntu用户密码验证错误, 中止"));
            QCOMPARE(install.pte_details->toPlainText(),
                     QString("Ubuntu用户密码验证错误, 中止......"));
            QVERIFY(buttons_enabled(install, true, true, true));
        }
        QCOMPARE(install.sudo, sudo_after);
        QVERIFY(!sandbox.log_text().contains(machine.toUtf8()));
        QVERIFY(!sandbox.log_text().contains(stored.toUtf8()));
    }

    void launch_starts_the_station_with_the_name_only_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QByteArray>("launcher_ini");
        QTest::newRow("arena in the project folder") << "arena" << QByteArray();
        QTest::newRow("program path from launcher.ini")
            << "build/bin/arena" << QByteArray("[launcher]\nstation = build/bin/arena\n");
    }

    void launch_starts_the_station_with_the_name_only() {
        QFETCH(QString, station);
        QFETCH(QByteArray, launcher_ini);
        Sandbox sandbox("typed-pw");
        sandbox.write("config.ini", config_with("stored%pw"));
        if (!launcher_ini.isEmpty()) sandbox.write("launcher.ini", launcher_ini);
        make_station(sandbox, sandbox.path(station));
        {
            Install install;
            login_as(install, " Han Meimei");
            QTest::keyClicks(install.lineedit, "typed-pw");
            QTest::mouseClick(install.btn_launch, Qt::LeftButton);
            QCOMPARE(install.pte_details->toPlainText(),
                     QString("Ubuntu用户密码验证通过, 继续进行......\n"
                             "评测系统正在启动, 本工具将在5s后自动关闭!"));
            QVERIFY(buttons_enabled(install, false, false, false));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("station_args"), 20000);
            QVERIFY(install.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!install.isVisible(), 20000);
        }
        QTRY_COMPARE(sandbox.read("station_args"),
                     QByteArray("1\n Han Meimei\n") + QDir::currentPath().toUtf8() + "\n");
        QCOMPARE(sandbox.read("config.ini"), config_with("stored%pw"));
        QVERIFY(!sandbox.log_text().contains("typed-pw"));
    }

    void launch_failures_leave_the_buttons_disabled_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("topics");
        QTest::addColumn<QString>("details");
        QTest::newRow("arena is a folder (the station's sources)")
            << "folder"
            << "Ubuntu用户密码验证通过\n错误, launch文件不存在"
            << "Ubuntu用户密码验证通过, 继续进行......\n错误, launch文件不存在";
        QTest::newRow("arena cannot be started")
            << "not executable"
            << "Ubuntu用户密码验证通过"
            << "Ubuntu用户密码验证通过, 继续进行......\n"
               "评测系统启动失败，请检查环境部署和项目文件夹，并重试！";
    }

    void launch_failures_leave_the_buttons_disabled() {
        QFETCH(QString, kind);
        QFETCH(QString, topics);
        QFETCH(QString, details);
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_with("pw"));
        if (kind == "folder") {
            QDir().mkpath(sandbox.path("arena/src"));
        } else {
            sandbox.write(sandbox.path("arena"), "#!/bin/sh\ntouch station_args\n");
        }
        Install install;
        login_as(install, "alice");
        QTest::mouseClick(install.btn_launch, Qt::LeftButton);
        QCOMPARE(install.pte_topics->toPlainText(), topics);
        QCOMPARE(install.pte_details->toPlainText(), details);
        QVERIFY(buttons_enabled(install, false, false, false));
        QTest::qWait(300);
        QVERIFY(!QFile::exists("station_args"));
        QVERIFY(install.isVisible());
    }

    void configure_runs_its_steps_and_closes() {
        Sandbox sandbox("typed-pw");
        sandbox.write("config.ini", config_with("stored%pw"));
        sandbox.set_env("TESTBIN_PIP_STDOUT", "Successfully installed numpy\n");
        {
            Install install;
            login_as(install, "alice");
            QTest::keyClicks(install.lineedit, "typed-pw");
            QTest::mouseClick(install.btn_config, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(install.id, 24.0, 30000);
            QVERIFY(buttons_enabled(install, true, true, false));
            const QString message = compare_calls(
                sandbox.calls(), {{"sudo -S -k true"},
                                  {"sudo -S apt install ros-humble-tf-transformations -y"},
                                  {"apt install ros-humble-tf-transformations -y"},
                                  {"sudo -S apt install python3-pip -y"},
                                  {"apt install python3-pip -y"},
                                  {"pip install -r requirements.txt"}});
            QVERIFY2(message.isEmpty(), qPrintable(message));
            const QString& rule = texts::rule;
            const QString& star = texts::star;
            QCOMPARE(install.pte_topics->toPlainText(),
                     QStringList({"Ubuntu用户密码验证通过", rule, "开始安装转换工具tf ......", rule,
                                  "开始安装Python包管理工具pip ......", rule,
                                  "开始安装Python第三方库! 由于一些库较大, 可能超过15分钟!!",
                                  "正在安装中，请耐心等待......", star,
                                  "运行环境配置结束, 请重启本工具!", star})
                         .join('\n'));
            QCOMPARE(install.pte_details->toPlainText(),
                     QStringList({"Ubuntu用户密码验证通过, 继续进行......", rule,
                                  "开始安装转换工具tf ......", rule,
                                  "开始安装Python包管理工具pip ......", rule,
                                  "开始安装Python第三方库! 由于一些库较大, 可能超过15分钟!!",
                                  "Successfully installed numpy", "", star,
                                  "评测系统运行环境配置结束, 本工具将在10秒后自动退出!",
                                  "1.现在终端窗口可以关闭。",
                                  "2.请**重新打开一个终端**，运行本工具，再启动评测系统。", star})
                         .join('\n'));
            QVERIFY(install.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!install.isVisible(), 30000);
        }
        QCOMPARE(sandbox.read("config.ini"), config_with("stored%pw"));
        QVERIFY(!sandbox.log_text().contains("typed-pw"));
        QVERIFY(!sandbox.log_text().contains("stored%pw"));
    }
};

QTEST_MAIN(ActionsTest)
#include "actions_test.moc"
