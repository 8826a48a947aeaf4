// The launcher's two windows: their forms, the login flow, the detail pane's switch,
// the step process's output handling and the settings file at start and close.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "../support/test_env.h"
#include "install.h"
#include "install_texts.h"
#include "sandbox.h"
#include "settings/settings.h"

namespace {

// Both sections are read at start-up, and the password entry is expected back verbatim, including
// the %x. Several tests compare the file byte for byte after the launcher is gone, so the launcher
// must not rewrite it.
const QByteArray config_text =
    "[maze]\nprimary = world/primary.world\n\n[system]\nflag = 0\nsudo = stored-pw%x\n\n";

// Copies each shipped picture from ARENA_SOURCE_DIR/statics into the sandbox. When a picture is
// absent, it draws a substitute, so the picture labels still get a non-null pixmap.
void make_statics(Sandbox& sandbox) {
    for (const char* name : {"maze.png", "logo.png"}) {
        const QString shipped = test_support::arena_qenv("ARENA_SOURCE_DIR") + "/statics/" + name;
        if (QFileInfo::exists(shipped)) {
            // The shipped bytes are copied unchanged, so the test sees the real pictures whenever
            // the source tree has them.
            sandbox.write(sandbox.path(QString("statics/") + name),
                          Sandbox(QString()).read(shipped));
            continue;
        }
        // The fallback is a 426×120 blue image. The same drawing is saved under both names.
        QImage picture(426, 120, QImage::Format_RGB32);
        picture.fill(QColor(30, 60, 120));
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::white, 6));
        // x runs 10, 50, …, 410, which gives 11 slanted strokes, each from (x,10) to (x+20,110),
        // all inside the image.
        for (int x = 10; x < 420; x += 40) painter.drawLine(x, 10, x + 20, 110);
        // Painting is ended before the image is saved.
        painter.end();
        QDir().mkpath(sandbox.path("statics"));
        // A failed QVERIFY here returns only from this helper. The failure is still recorded for
        // the calling test.
        QVERIFY(picture.save(sandbox.path(QString("statics/") + name)));
    }
}

// Returns (column, row), the same order as Cell::at. The spans come back through the two pointers.
QPoint cell_of(QGridLayout* grid, QWidget* widget, int* row_span, int* column_span) {
    int row = -1, column = -1;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, row_span, column_span);
    return QPoint(column, row);
}

// Presses OK on the message box that the next modal call opens; returns its text.
void accept_next_message_box(QString* text) {
    // The next modal call blocks in its own event loop, so the 200 ms timer fires while the box is
    // open. If no message box is active at that moment, text stays unchanged and nothing is
    // pressed.
    QTimer::singleShot(200, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Tests close windows by hand, and this keeps the last close from ending the application while
    // later tests still need it.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Constructing Install alone must leave the main window hidden. Its form, grid, texts and the
    // values read from config_text are checked before any login.
    void installer_form() {
        Sandbox sandbox("pw");
        make_statics(sandbox);
        sandbox.write("config.ini", config_text);
        Install install;
        QVERIFY(!install.isVisible());
        QCOMPARE(install.windowTitle(), QString("ZLN-LX 迷宫机器人虚拟仿真评测系统启动工具"));
        QCOMPARE(install.size(), QSize(960, 539));
        QCOMPARE(install.minimumSize(), QSize(960, 500));
        QCOMPARE(install.maximumSize(), QSize(960, 1000));
        QCOMPARE(install.font().family(), QString("宋体"));
        QCOMPARE(install.font().pointSize(), 16);
        QCOMPARE(install.styleSheet(),
                 QString("QWidget {color:black;}\n"
                         "QPushButton:enabled {background-color:rgb(53, 132, 228);}\n"
                         "QPushButton:disabled {background-color:rgb(200, 200, 200);color:rgb(150, "
                         "150, 150);}\nQPlainTextEdit {background-color:rgb(200, 200, 200);}"));

        struct Cell {
            QWidget* widget;
            QPoint at;  // column, row
            int rows, columns;
        };
        // Each entry is widget, (column, row), row span, column span. For example, pte_details
        // sits in row 3 at column 1 and spans 6 columns.
        const Cell cells[] = {
            {install.pte_details, {1, 3}, 1, 6}, {install.rbtn_download, {2, 2}, 1, 1},
            {install.label_title, {0, 0}, 1, 7}, {install.pte_topics, {0, 3}, 1, 1},
            {install.label_maze, {0, 1}, 2, 1},  {install.rbtn_show, {1, 2}, 1, 1},
            {install.label_logo, {4, 1}, 2, 1},  {install.btn_launch, {5, 1}, 2, 1},
            {install.btn_config, {3, 2}, 1, 1},  {install.btn_install, {3, 1}, 1, 1},
            {install.lineedit, {1, 1}, 1, 2},
        };
        for (const Cell& cell : cells) {
            int rows = 0, columns = 0;
            QCOMPARE(cell_of(install.gridLayout_2, cell.widget, &rows, &columns), cell.at);
            QCOMPARE(rows, cell.rows);
            QCOMPARE(columns, cell.columns);
        }
        // With stretch 20 on row 3 against 1 on row 0, most extra height goes to the detail pane's
        // row.
        QCOMPARE(install.gridLayout_2->rowStretch(3), 20);
        QCOMPARE(install.gridLayout_2->rowStretch(0), 1);
        QCOMPARE(install.label_title->text(),
                 QString("ZLN-LX 迷宫机器人虚拟仿真评测系统启动工具——v2.0"));
        QCOMPARE(install.btn_install->text(), QString("一键安装"));
        QCOMPARE(install.btn_config->text(), QString("一键配置"));
        QCOMPARE(install.btn_launch->text(), QString("一键启动"));
        QCOMPARE(install.rbtn_show->text(), QString("显示详细信息"));
        QCOMPARE(install.rbtn_download->text(), QString("下载Gazebo模型"));
        QVERIFY(install.rbtn_show->isChecked());
        QVERIFY(!install.rbtn_download->isChecked());
        QVERIFY(install.pte_details->isReadOnly() && install.pte_topics->isReadOnly());
        QCOMPARE(install.pte_details->font().family(), QString("Consolas"));
        QCOMPARE(install.lineedit->echoMode(), QLineEdit::Password);
        QCOMPARE(install.lineedit->placeholderText(), QString("请输入Ubuntu用户密码"));
        QVERIFY(!install.lineedit->toolTip().isEmpty());
        // The tooltip must not reveal the stored password.
        QVERIFY(!install.lineedit->toolTip().contains("stored"));
        QVERIFY(!install.label_maze->pixmap().isNull());
        QVERIFY(!install.label_logo->pixmap().isNull());
        for (QPushButton* button : {install.btn_install, install.btn_config, install.btn_launch}) {
            QVERIFY(button->isEnabled());
        }
        QCOMPARE(install.pte_details->toPlainText(), texts::intro().join('\n'));
        QCOMPARE(install.pte_topics->toPlainText(), QString());
        QCOMPARE(install.sudo, QString("stored-pw%x"));  // as stored
        QCOMPARE(install.id, 0.0);

        // After login the window is shown, so typed keys reach the password field and its masking
        // can be checked.
        login_as(install, "alice");
        QVERIFY(QTest::qWaitForWindowExposed(&install));
        QTest::keyClicks(install.lineedit, "typed secret");
        QVERIFY(!install.lineedit->displayText().contains("typed"));
        QTest::qWait(200);
        save_screenshot(&install, "app_installer_window.png");
    }

    void login_form() {
        Sandbox sandbox("pw");
        make_statics(sandbox);
        sandbox.write("config.ini", config_text);
        Install install;
        Login* login = install.login.get();
        // No show call precedes this, so the login window must already be up once Install is
        // constructed.
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QCOMPARE(login->pos(), QPoint(800, 300));
        QCOMPARE(login->windowTitle(), QString("登录"));
        QCOMPARE(login->minimumSize(), QSize(400, 300));
        QCOMPARE(login->maximumSize(), QSize(400, 300));
        QCOMPARE(login->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(login->font().pointSize(), 16);
        QCOMPARE(login->label->text(), QString("Username"));
        QCOMPARE(login->label_2->text(), QString("Password"));
        QCOMPARE(login->btn_login->text(), QString("Login"));
        QCOMPARE(login->btn_login->geometry(), QRect(220, 240, 111, 41));
        QCOMPARE(login->btn_login->styleSheet(), QString("background:rgb(252, 175, 62)"));
        QCOMPARE(login->gridLayoutWidget->geometry(), QRect(60, 80, 271, 141));
        QCOMPARE(login->label_maze->geometry(), QRect(80, 30, 230, 50));
        QCOMPARE(login->label_logo->geometry(), QRect(60, 230, 150, 60));
        QCOMPARE(login->ledit_password->echoMode(), QLineEdit::Password);
        QCOMPARE(login->ledit_password->toolTip(), QString("请输入Ubuntu系统用户密码"));
        QCOMPARE(login->ledit_username->focusPolicy(), Qt::StrongFocus);
        QVERIFY(!login->label_maze->pixmap().isNull());
        QTest::keyClicks(login->ledit_username, "alice");
        QTest::keyClicks(login->ledit_password, "secret");
        QVERIFY(!login->ledit_password->displayText().contains("secret"));
        QTest::qWait(200);
        save_screenshot(login, "app_login_window.png");
    }

    // No statics are made here, so both picture labels stay empty, yet the login still shows the
    // main window.
    void without_pictures_both_windows_work() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        Install install;
        QVERIFY(install.login->label_maze->pixmap().isNull());
        QVERIFY(install.label_logo->pixmap().isNull());
        login_as(install, "bob");
        QVERIFY(install.isVisible());
        QCOMPARE(install.username, QString("bob"));
    }

    // The name is stored untrimmed, with its spaces, and the login window hides as the main one
    // appears at (500, 200).
    void login_passes_the_name_unchanged() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        Install install;
        login_as(install, "  Li Lei ");
        QCOMPARE(install.username, QString("  Li Lei "));
        QVERIFY(!install.login->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&install));
        QCOMPARE(install.pos(), QPoint(500, 200));
    }

    // A blank name is refused even though names are otherwise kept untrimmed. The box is armed
    // before login_as because the modal box blocks that call. The captured text is title|text.
    void login_refuses_an_empty_name() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        Install install;
        QString message;
        accept_next_message_box(&message);
        login_as(install, "   ");
        QCOMPARE(message, QString("登录|请输入用户名后再点击Login。"));
        QVERIFY(install.login->isVisible());
        QVERIFY(!install.isVisible());
        QVERIFY(install.username.isEmpty());
    }

    // The modification-time check also catches a rewrite that happens to restore identical bytes.
    void closing_the_login_window_leaves_the_settings_file_alone() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        const QDateTime written = QFileInfo("config.ini").lastModified();
        {
            Install install;
            QVERIFY(QTest::qWaitForWindowExposed(install.login.get()));
            QTest::qWait(50);
            install.login->close();
            // Closing the login window must leave no top-level window visible.
            for (QWidget* window : QApplication::topLevelWidgets()) QVERIFY(!window->isVisible());
        }
        QCOMPARE(sandbox.read("config.ini"), config_text);
        QCOMPARE(QFileInfo("config.ini").lastModified(), written);
    }

    // The check box only hides and shows the pane. Text appended while it is hidden stays, after
    // the intro.
    void detail_pane_switch_hides_without_clearing() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        Install install;
        login_as(install, "alice");
        QVERIFY(install.pte_details->isVisible());
        install.rbtn_show->click();
        QVERIFY(!install.pte_details->isVisible());
        install.pte_details->appendPlainText("while hidden");
        install.rbtn_show->click();
        QVERIFY(install.pte_details->isVisible());
        QVERIFY(install.pte_details->toPlainText().startsWith(texts::intro().first()));
        QVERIFY(install.pte_details->toPlainText().endsWith("\nwhile hidden"));
    }

    // A chunk of exactly one line end is dropped, any other is shown as one paragraph;
    // error output is shown whole. The step writes one chunk at a time (its input is closed):
    // before each next one it waits for a file "goN", which the test makes once the window has
    // read a chunk.
    void step_output_goes_to_the_detail_pane() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        // Clearing the pane removes the intro, so the final comparison covers only the step's
        // output.
        Install install;
        install.id = 14;  // the machine does nothing more at the end
        install.pte_details->clear();
        int chunks = 0;  // counted after the window's own handlers have run
        connect(install.process, &QProcess::readyRead, this, [&] { ++chunks; });
        connect(install.process, &QProcess::readyReadStandardError, this, [&] { ++chunks; });
        // The script writes five chunks: "\n", "a\nb\n", "\n\n", "err\n" on stderr, then "\n" on
        // stderr. Each of the first four is followed by a wait for its go file, so every chunk
        // arrives as a separate signal.
        install.process->start("sh",
                               {"-c",
                                "go() { until [ -e go$1 ]; do sleep 0.01; done; }; "
                                "printf '\\n'; go 1; printf 'a\\nb\\n'; go 2; printf '\\n\\n'; "
                                "go 3; printf 'err\\n' >&2; go 4; printf '\\n' >&2"});
        // The loop waits for chunk N to be counted, then creates goN. That releases exactly one
        // more chunk.
        for (int sent = 0; sent < 4; ++sent) {
            QTRY_COMPARE_WITH_TIMEOUT(chunks, sent + 1, 20000);
            sandbox.write(QString("go%1").arg(sent + 1), "");
        }
        // The fifth chunk has no go file after it, so the test waits for the process to end before
        // comparing.
        QTRY_VERIFY_WITH_TIMEOUT(install.process->state() == QProcess::NotRunning, 20000);
        // Paragraphs "a\nb\n", "\n\n", "err\n", "\n"; the first lone "\n" is gone.
        QCOMPARE(install.pte_details->toPlainText(), QString("a\nb\n\n\n\n\nerr\n\n\n"));
    }

    // A zombie keeps its /proc entry, so the check after the block needs the child both killed and
    // reaped by the time Install is destroyed.
    void a_running_step_program_ends_with_the_launcher() {
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config_text);
        qint64 pid = 0;
        {
            Install install;
            install.id = 14;
            install.process->start("sleep", {"120"});
            QVERIFY2(install.process->waitForStarted(10000),
                     qPrintable(install.process->program() +
                                " did not start: " + install.process->errorString()));
            pid = install.process->processId();
            QVERIFY(QFileInfo::exists(QString("/proc/%1").arg(pid)));
        }
        QVERIFY(!QFileInfo::exists(QString("/proc/%1").arg(pid)));
    }

    void unreadable_settings_file_is_reported_and_not_written() {
        Sandbox sandbox("pw");
        const QByteArray broken = "sudo = stored-secret\n[system\n";
        sandbox.write("config.ini", broken);
        {
            Install install;
            QCOMPARE(install.sudo, QString());
            const QString details = install.pte_details->toPlainText();
            QVERIFY(details.startsWith(texts::intro().join('\n')));
            QVERIFY2(details.contains("配置文件config.ini无法读取: 第1行格式错误。"),
                     qPrintable(details));
            QVERIFY(!details.contains("stored-secret"));
            login_as(install, "alice");
            install.close();
        }
        QCOMPARE(sandbox.read("config.ini"), broken);
    }

    // No entry, or an empty one, means no stored password: nothing to report.
    void absent_or_empty_password_entry_is_no_error_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("no entry") << QByteArray("[system]\nflag = 0\n\n");
        QTest::newRow("no section") << QByteArray("[maze]\nprimary = world/primary.world\n\n");
        QTest::newRow("empty entry") << QByteArray("[system]\nflag = 0\nsudo = \n\n");
    }

    // For each row, sudo is empty and the pane holds only the intro, with no report appended. The
    // file is left unchanged.
    void absent_or_empty_password_entry_is_no_error() {
        QFETCH(QByteArray, config);
        Sandbox sandbox("pw");
        sandbox.write("config.ini", config);
        {
            Install install;
            QCOMPARE(install.sudo, QString());
            QCOMPARE(install.pte_details->toPlainText(), texts::intro().join('\n'));
            login_as(install, "alice");
            install.close();
        }
        QCOMPARE(sandbox.read("config.ini"), config);
    }

    // The shipped settings file has the launcher's entry, empty.
    void shipped_settings_file_has_an_empty_password_entry() {
        // has_key succeeding while raw is empty separates a present-but-empty entry from an absent
        // one.
        settings::Settings shipped;
        shipped.read_file(test_support::arena_qenv("ARENA_SOURCE_DIR") + "/config.ini");
        QVERIFY(shipped.has_key("system", "sudo"));
        QCOMPARE(shipped.raw("system", "sudo"), QString());
    }

    // With the installed fonts every text of both forms fits its widget.
    void every_text_fits_its_widget() {
        Sandbox sandbox("pw");
        make_statics(sandbox);
        sandbox.write("config.ini", config_text);
        Install install;
        login_as(install, "alice");
        QVERIFY(QTest::qWaitForWindowExposed(&install));
        // The login window is shown again after login, so both windows are on screen and sized
        // when widths are measured.
        install.login->show();
        QVERIFY(QTest::qWaitForWindowExposed(install.login.get()));
        int checked = 0;
        for (QWidget* window :
             {static_cast<QWidget*>(&install), static_cast<QWidget*>(install.login.get())}) {
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                int need = 0;
                QString text;
                // Only check boxes and labels are measured. Every other widget type is skipped.
                if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                    text = box->text();
                    need = box->sizeHint().width();  // indicator, spacing and text
                } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                    text = label->text();
                    if (text.isEmpty()) continue;  // a picture
                    // For example, a text advance of 180 px with margin 0 and frame 0 needs a
                    // width of at least 180.
                    need = label->fontMetrics().horizontalAdvance(text) + 2 * label->margin() +
                           2 * label->frameWidth();
                } else {
                    continue;
                }
                ++checked;
                QVERIFY2(widget->width() >= need,
                         qPrintable(QString("%1 \"%2\": %3 px wide, needs %4")
                                        .arg(widget->objectName(), text)
                                        .arg(widget->width())
                                        .arg(need)));
            }
        }
        // If the two rbtn_ widgets stopped being QCheckBox, they would be skipped silently. This
        // count then drops to 3 and fails.
        QCOMPARE(checked, 5);  // two check boxes, the title, the two login labels
        // Room for all: no widget of the grid is squeezed below its minimum (and over its
        // neighbour).
        for (int i = 0; i < install.gridLayout_2->count(); ++i) {
            QWidget* widget = install.gridLayout_2->itemAt(i)->widget();
            QVERIFY2(widget->width() >= widget->minimumWidth(), qPrintable(widget->objectName()));
        }
        save_screenshot(&install, "app_installer_texts_fit.png");
    }
};

// Runs each private slot as a test, with initTestCase first and the _data function feeding its
// namesake.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
