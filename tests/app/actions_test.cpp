// The password check that opens every action, the station launch and the configure
// action, with the stand-ins of platform/testbin.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include "install.h"
#include "install_texts.h"
#include "sandbox.h"
#include "settings/settings.h"
#include "sudo_check.h"

namespace {

// Config text whose sudo entry holds stored. Everything else is fixed, so config.ini can be
// compared byte for byte with a later call made with the same value.
QByteArray config_with(const QString& stored) {
    return "[maze]\nprimary = world/primary.world\n\n[system]\nflag = 0\nsudo = " +
           stored.toUtf8() + "\n\n";
}

// True only when all three buttons match their expected states at once.
bool buttons_enabled(const Install& install, bool install_on, bool config_on, bool launch_on) {
    return install.btn_install->isEnabled() == install_on &&
           install.btn_config->isEnabled() == config_on &&
           install.btn_launch->isEnabled() == launch_on;
}

// A station program that writes its argument count, arguments and folder to a file.
void make_station(Sandbox& sandbox, const QString& where) {
    // The script writes its argument count, each argument and its working folder, one per line, to
    // station_args. One argument x run in /p gives "1\nx\n/p\n".
    sandbox.write(where,
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } "
                  "> station_args\n");
    // Without the owner's execute bit the launcher could not start the script.
    QFile::setPermissions(where, QFile::permissions(where) | QFile::ExeOwner);
}

// What the station writes when it saves its control panel: its own settings writer, a
// changed value.
const QByteArray station_saved =
    "[maze]\nprimary = world/primary.world\n\n[system]\nflag = 0\nsudo = stored%pw\n\n"
    "[threshold]\nkp = 12\n\n";
// Writes through the station's own settings writer and checks the exact bytes, so a later equal
// comparison proves nothing rewrote the file after this save.
void station_saves(Sandbox& sandbox) {
    settings::Settings config;
    config.read_file(sandbox.path("config.ini"));
    config.add_section("threshold");
    config.set("threshold", "kp", "12");
    config.write_file(sandbox.path("config.ini"));
    QCOMPARE(sandbox.read("config.ini"), station_saved);
}

// Group and other bits; any one of them set means config.ini is not private to its owner.
QFile::Permissions others_rights() {
    return QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
           QFile::WriteOther | QFile::ExeOther;
}

// Standard error of this process goes to a file while it lives.
class CapturedStderr {
public:
    // stderr is flushed before the redirect so earlier buffered text lands where it was meant to
    // go. The saved descriptor lets restore put fd 2 back.
    CapturedStderr() {
        file_.open();
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(file_.handle(), 2);
    }
    ~CapturedStderr() { restore(); }
    // Restores first, so the buffered text is flushed into the file and nothing written later
    // enters it.
    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        // A saved_ of -1 marks the restore as done, so both text and the destructor can call this.
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// The first piece of four characters of `secret` found in `text`, empty when none.
QString fragment_in(const QString& text, const QString& secret) {
    // Slides a window of four characters: a nine-character secret gives six pieces. A secret
    // shorter than four characters gives none and always returns empty.
    for (int at = 0; at + 4 <= secret.size(); ++at) {
        if (text.contains(secret.mid(at, 4))) return secret.mid(at, 4);
    }
    return QString();
}

}  // namespace

class ActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Install windows close themselves after some actions; this keeps the application from
    // quitting when they do.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void password_check_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The password the sandbox is built with. A row passes only when the typed password, or
        // the stored one when the field is empty, equals it.
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("cached");          // sudo holds credentials of an earlier call
        QTest::addColumn<QByteArray>("sudo_env");  // NAME=VALUE for the sudo stand-in
        QTest::addColumn<QString>("topics");       // after a failed check; empty: passes
        QTest::addColumn<QString>("details");
        // The install.sudo value expected afterwards: a passing typed password replaces the stored
        // one, and a failing check leaves it as it was.
        QTest::addColumn<QString>("sudo_after");
        // Shared by all four wrong-password rows, including the cached one, so cached credentials
        // must not turn a wrong password into a pass.
        const QString wrong_topics = "Ubuntu用户密码验证错误, 中止";
        const QString wrong_details = "Ubuntu用户密码验证错误, 中止......";
        QTest::newRow("empty field, stored password right")
            << ""
            << "stored pw"
            << "stored pw" << false << QByteArray() << QString() << QString() << "stored pw";
        QTest::newRow("typed password right")
            << "typed $(pw)!"
            << "old"
            << "typed $(pw)!" << false << QByteArray() << QString() << QString() << "typed $(pw)!";
        QTest::newRow("typed password wrong")
            << "nope"
            << "stored pw"
            << "stored pw" << false << QByteArray() << wrong_topics << wrong_details << "stored pw";
        QTest::newRow("empty field, stored password wrong")
            << ""
            << "old"
            << "new" << false << QByteArray() << wrong_topics << wrong_details << "old";
        QTest::newRow("wrong password with cached credentials")
            << "nope"
            << "stored pw"
            << "stored pw" << true << QByteArray() << wrong_topics << wrong_details << "stored pw";
        QTest::newRow("right password, but no sudoer")
            << "pw"
            << ""
            << "pw" << false << QByteArray("TESTBIN_SUDO_SUDOER=no") << "当前用户没有sudo权限, 中止"
            << "当前Ubuntu用户不在sudoers中, 不能使用sudo。请让管理员把该用户加入sudo组, "
               "重新登录后再试。"
            << "";
        // PATH is handled specially in the test body so that no sudo program can be found.
        QTest::newRow("no sudo on the machine")
            << "pw"
            << ""
            << "pw" << false << QByteArray("PATH=") << "找不到sudo程序, 中止"
            << "无法运行sudo: 系统中没有找到sudo程序。请先安装sudo, 再运行本工具。"
            << "";
        // The 60 s stall outlasts the 8 s sudo_timeout written to launcher.ini, so the check gives
        // up at 8 s, well inside the 20 s wait.
        QTest::newRow("sudo stalls")
            << "pw"
            << ""
            << "pw" << false << QByteArray("TESTBIN_SUDO_STALL=60") << "sudo没有响应, 中止"
            << "sudo在8秒内没有结束, 已终止。请检查系统的sudo设置后再试。"
            << "";
        // A line break in the password in use stops the check before sudo runs, so no sudo call is
        // expected.
        QTest::newRow("typed password with a pasted line break")
            << "ab\ncd"
            << ""
            << "ab" << false << QByteArray() << "密码中含有换行符, 中止"
            << "输入的密码含有换行符(可能是粘贴时带入的), 不能使用。请清空密码框, 重新输入密码。"
            << "";
        QTest::newRow("stored password with a line break")
            << ""
            << "ab\n\tcd"
            << "ab" << false << QByteArray() << "密码中含有换行符, 中止"
            << "config.ini中保存的密码含有换行符, 不能使用。请在密码框中输入Ubuntu用户密码。"
            << "ab\ncd";
    }

    // Launch without a station program: after a passed check it stops at the missing
    // program, which shows that the check passed. The check runs beside the event loop.
    void password_check() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, machine);
        QFETCH(bool, cached);
        QFETCH(QByteArray, sudo_env);
        QFETCH(QString, topics);
        QFETCH(QString, details);
        QFETCH(QString, sudo_after);
        Sandbox sandbox(machine);
        sandbox.write("config.ini", config_with(stored));
        sandbox.write("launcher.ini", "[launcher]\nsudo_timeout = 8\n");
        if (cached) sandbox.write("sudo.cache", "");
        // "PATH=" splits into two parts with an empty second part. An empty column gives a single
        // part and sets nothing.
        const QList<QByteArray> env = sudo_env.split('=');
        if (env.size() == 2) {
            // For PATH, the value is replaced by the sandbox path named empty.
            sandbox.set_env(env[0].constData(),
                            env[0] == "PATH" ? sandbox.path("empty").toUtf8() : env[1]);
        }
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        // Pasting delivers a line break that typed keys would not, and the compare confirms the
        // field keeps it.
        QApplication::clipboard()->setText(typed);  // pasted, as a user would
        install.lineedit->paste();
        QCOMPARE(install.lineedit->text(), typed);
        // Seeded so that the empty-pane check after the click shows the click cleared the pane.
        install.pte_topics->appendPlainText("old text");
        // Sudo is never reached in two cases: a line break in the password that would be used
        // (typed if given, else stored), or a cleared PATH.
        const bool runs_sudo =
            !has_line_break(typed.isEmpty() ? stored : typed) && !sudo_env.startsWith("PATH");
        QTest::mouseClick(install.btn_launch, Qt::LeftButton);
        if (runs_sudo) {  // the check runs beside the event loop: no verdict yet
            QVERIFY(buttons_enabled(install, false, false, false));
            QCOMPARE(install.pte_topics->toPlainText(), QString());
        }

        // A pass shows up as the launch going on to the missing launch file; the buttons then stay
        // disabled.
        const bool passes = topics.isEmpty();
        if (passes) {
            QTRY_COMPARE_WITH_TIMEOUT(install.pte_topics->toPlainText(),
                                      QString("Ubuntu用户密码验证通过\n错误, launch文件不存在"),
                                      20000);
            QCOMPARE(install.pte_details->toPlainText(),
                     QString("Ubuntu用户密码验证通过, 继续进行......\n错误, launch文件不存在"));
            QVERIFY(buttons_enabled(install, false, false, false));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(install.pte_topics->toPlainText(), topics, 20000);
            QCOMPARE(install.pte_details->toPlainText(), details);
            QVERIFY(buttons_enabled(install, true, true, true));
        }
        // -S reads the password from standard input, -k ignores cached credentials and -p takes an
        // empty prompt, hence the double blank. true tests only the password.
        QCOMPARE(sandbox.calls(), runs_sudo ? QStringList{"sudo -S -k -p  true"} : QStringList());
        QCOMPARE(install.sudo, sudo_after);
        // Neither the machine password nor the stored one may appear in the sandbox log.
        QVERIFY(!sandbox.log_text().contains(machine.toUtf8()));
        if (!stored.isEmpty()) QVERIFY(!sandbox.log_text().contains(stored.toUtf8()));
    }

    void launch_starts_the_station_with_the_name_only_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QByteArray>("launcher_ini");
        // The station is found as arena in the project folder unless launcher.ini names another
        // program path.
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
            short_pacing(install);
            // Open long enough for the station to start and save before the launcher closes.
            install.pacing.close_after_launch = 5000;
            login_as(install, " Han Meimei");
            QTest::keyClicks(install.lineedit, "typed-pw");
            QTest::mouseClick(install.btn_launch, Qt::LeftButton);
            // The 5000 ms close delay appears in the message as 5s.
            QTRY_COMPARE_WITH_TIMEOUT(install.pte_details->toPlainText(),
                                      QString("Ubuntu用户密码验证通过, 继续进行......\n"
                                              "评测系统正在启动, 本工具将在5s后自动关闭!"),
                                      20000);
            QVERIFY(buttons_enabled(install, false, false, false));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("station_args"), 20000);
            QVERIFY(install.isVisible());
            station_saves(sandbox);  // the station saves while the launcher still runs
            QTRY_VERIFY_WITH_TIMEOUT(!install.isVisible(), 20000);
        }
        // The station gets exactly one argument, the login name with its leading blank kept and no
        // password, and it runs in the test's current folder.
        QTRY_COMPARE(sandbox.read("station_args"),
                     QByteArray("1\n Han Meimei\n") + QDir::currentPath().toUtf8() + "\n");
        // Still the station's bytes after the launcher closed, so closing did not overwrite the
        // station's save.
        QCOMPARE(sandbox.read("config.ini"), station_saved);
        QVERIFY(!sandbox.log_text().contains("typed-pw"));
    }

    void launch_failures_leave_the_buttons_disabled_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("topics");
        QTest::addColumn<QString>("details");
        // A folder named arena counts as a missing launch file. A script without the execute bit
        // is found but fails to start.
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
        short_pacing(install);
        login_as(install, "alice");
        QTest::mouseClick(install.btn_launch, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(install.pte_topics->toPlainText(), topics, 20000);
        QCOMPARE(install.pte_details->toPlainText(), details);
        QVERIFY(buttons_enabled(install, false, false, false));
        // After a short wait, station_args still must not exist, which shows no delayed start ran
        // the script.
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
            short_pacing(install);
            login_as(install, "alice");
            QTest::keyClicks(install.lineedit, "typed-pw");
            QTest::mouseClick(install.btn_config, Qt::LeftButton);
            // id reaches 24.0 when the whole sequence completes.
            QTRY_COMPARE_WITH_TIMEOUT(install.id, 24.0, 30000);
            // Install and configure come back, but launch stays disabled after a configure run.
            QVERIFY(buttons_enabled(install, true, true, false));
            // Each privileged step is logged twice: the sudo call, then the command sudo ran. The
            // first sudo call is the password check, and pip runs without sudo.
            const QString message = compare_calls(
                sandbox.calls(), {{"sudo -S -k -p  true"},
                                  {"sudo -S -k -p  apt install ros-humble-tf-transformations -y"},
                                  {"apt install ros-humble-tf-transformations -y"},
                                  {"sudo -S -k -p  apt install python3-pip -y"},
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
            // Still shown when the run ends; it then closes by itself within the 30 s wait.
            QVERIFY(install.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!install.isVisible(), 30000);
        }
        // config.ini is unchanged: the typed password is not written, and the stored one is kept.
        QCOMPARE(sandbox.read("config.ini"), config_with("stored%pw"));
        QVERIFY(!sandbox.log_text().contains("typed-pw"));
        QVERIFY(!sandbox.log_text().contains("stored%pw"));
    }

    void configure_steps_get_nothing_on_standard_input_data() {
        QTest::addColumn<bool>("cached");        // sudo holds a fresh ticket
        QTest::addColumn<QByteArray>("prompt");  // apt asks a question and reads the answer
        QTest::newRow("no ticket") << false << QByteArray();
        QTest::newRow("fresh ticket") << true << QByteArray();
        QTest::newRow("apt asks for an answer")
            << true << QByteArray("Do you want to continue? [Y/n] ");
    }

    // What every step program receives on its standard input: nothing, then end-of-file,
    // so a program that asks a question ends instead of waiting or taking the password.
    void configure_steps_get_nothing_on_standard_input() {
        QFETCH(bool, cached);
        QFETCH(QByteArray, prompt);
        Sandbox sandbox("secret pw");
        sandbox.write("config.ini", config_with("secret pw"));
        if (cached) sandbox.write("sudo.cache", "");
        if (!prompt.isEmpty()) sandbox.set_env("TESTBIN_APT_PROMPT", prompt);
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        QTest::mouseClick(install.btn_config, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(install.id, 24.0, 60000);
        // Each step reads end-of-file with no bytes before it. This holds with or without a fresh
        // ticket and when apt prompts for an answer, so the password never reaches a step.
        QCOMPARE(sandbox.stdin_records(),
                 QStringList({"apt install ros-humble-tf-transformations -y\teof\t",
                              "apt install python3-pip -y\teof\t",
                              "pip install -r requirements.txt\teof\t"}));
        // This phrase belongs to the timeout message, so its absence means no step hit its bound.
        QVERIFY(!install.pte_details->toPlainText().contains("没有结束"));
    }

    // A step that never ends is ended by the bound; the pane names it, the buttons come
    // back and the sequence goes no further.
    void a_step_that_hangs_runs_out_of_time() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_with("pw"));
        // Room for the steps before it on a loaded machine.
        sandbox.write("launcher.ini", "[launcher]\nstep_timeout = 5\n");
        // Pip stalls for 120 s against a 5 s step bound, so the pip step is cut short.
        sandbox.set_env("TESTBIN_PIP_STALL", "120");
        Install install;
        short_pacing(install);
        login_as(install, "alice");
        QTest::mouseClick(install.btn_config, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(buttons_enabled(install, true, true, true), 60000);
        const QString line =
            "步骤“安装Python第三方库”在5秒内没有结束, 已终止, 操作中止。请查看上面的输出, "
            "解决问题后重新开始。";
        QVERIFY2(install.pte_details->toPlainText().endsWith(line),
                 qPrintable(install.pte_details->toPlainText()));
        QVERIFY(install.pte_topics->toPlainText().endsWith(line));
        // id stays at 23.0, and the half-second wait confirms that nothing advances it afterwards.
        QCOMPARE(install.id, 23.0);
        QCOMPARE(install.process->state(), QProcess::NotRunning);
        QTest::qWait(500);
        QCOMPARE(install.id, 23.0);
        QVERIFY(install.isVisible());
    }

    void no_password_fragment_anywhere_data() {
        QTest::addColumn<QString>("password");
        // Each password mixes quote marks with characters that format strings, shells or escapes
        // treat specially. The shell text would create PWN if it were ever run by a shell.
        QTest::newRow("quote marks") << "Qz'9\"Xw'k";
        QTest::newRow("percent and reference") << "%(qq)sQ%%k'";
        QTest::newRow("shell text") << "$(touch PWN)'`id`;|&";
        QTest::newRow("blanks and non-ASCII") << "pä ss  wörd'x";
        QTest::newRow("backslashes") << "\\x'Y\\nZ#;";
    }

    // A malformed line with the password, then a configure run with it stored: the panes,
    // standard error and every file but config.ini hold no piece of it.
    void no_password_fragment_anywhere() {
        QFETCH(QString, password);
        Sandbox sandbox(password);
        CapturedStderr errors;
        QString panes;
        {
            sandbox.write("config.ini", "[system]\nflag = 0\nsudo " + password.toUtf8() + "\n");
            Install install;
            short_pacing(install);
            QVERIFY(install.pte_details->toPlainText().contains("第3行格式错误"));
            panes += install.pte_details->toPlainText();
        }
        sandbox.write("config.ini", config_with(password));
        {
            Install install;
            short_pacing(install);
            // The stored password is read back exactly, with quotes, blanks and backslashes
            // included.
            QCOMPARE(install.sudo, password);
            login_as(install, "alice");
            QTest::mouseClick(install.btn_config, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(install.id, 24.0, 60000);
            QVERIFY(install.pte_topics->toPlainText().startsWith("Ubuntu用户密码验证通过"));
            panes += install.pte_topics->toPlainText() + install.pte_details->toPlainText() +
                     install.lineedit->toolTip();
        }
        QCOMPARE(fragment_in(panes, password), QString());
        QCOMPARE(fragment_in(QString::fromUtf8(errors.text()), password), QString());
        // Every file under the sandbox is searched, hidden ones and subfolders included;
        // config.ini alone may hold the password.
        QDirIterator files(sandbox.path(""), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (file.endsWith("/config.ini")) continue;
            QVERIFY2(fragment_in(QString::fromUtf8(sandbox.read(file)), password).isEmpty(),
                     qPrintable(file));
        }
        QVERIFY(!QFile::exists("PWN"));
    }

    void config_file_mode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("private_after");
        QTest::newRow("stored password") << "pw" << true;
        QTest::newRow("empty entry") << "" << false;
    }

    // With a stored password the file is the user's alone, and stays so when the station
    // saves it; without one its rights are left as they were.
    void config_file_mode() {
        QFETCH(QString, stored);
        QFETCH(bool, private_after);
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_with(stored));
        // Owner read and write, plus read for group and others, set before the launcher starts.
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions("config.ini", shared));
        {
            Install install;
            short_pacing(install);
            // With a stored password, the launcher takes group and other rights away as it starts.
            QCOMPARE(bool(QFile::permissions("config.ini") & others_rights()), !private_after);
            settings::Settings config;  // the station saves meanwhile
            config.read_file("config.ini");
            // The station saves while the launcher is open. The file's rights must stay as the
            // launcher left them, and the change must survive the launcher's close.
            config.set("system", "flag", "1");
            config.write_file("config.ini");
            login_as(install, "alice");
            install.close();
        }
        QCOMPARE(bool(QFile::permissions("config.ini") & others_rights()), !private_after);
        QVERIFY(QFile::permissions("config.ini") & QFile::ReadOwner);
        QVERIFY(sandbox.read("config.ini").contains("flag = 1"));
    }
};

QTEST_MAIN(ActionsTest)
#include "actions_test.moc"
