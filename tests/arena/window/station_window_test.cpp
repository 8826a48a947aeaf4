// The station's main window driven through its real widgets: start-up states, the
// settings file, the menu dialogs, the mode switch with the testbin stand-ins, closing.
#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <initializer_list>

#include "contest/contest_rules.h"
#include "menus/user_dialogs.h"
#include "myverifier.h"
#include "picture/picture.h"
#include "settings/levels.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "window/mydemo.h"

class StationWindowTest : public QObject {
    Q_OBJECT

private slots:
    void screenshot();  // first: the screen holds nothing of earlier tests
    void startup_states();
    void startup_fails_without_settings();
    void pictures_fill_labels();
    void reload_refills_levels();
    void failed_reload_keeps_settings_data();
    void failed_reload_keeps_settings();
    void base_server_read_afresh();
    void stand_in_server_in_title();
    void model_path_save_keeps_hand_edit();
    void model_paths_dialog_data();
    void model_paths_dialog();
    void model_paths_dialog_shows_selected_level();
    void model_paths_dialog_without_entry_data();
    void model_paths_dialog_without_entry();
    void contest_limits_dialog();
    void maze_model_dialog_data();
    void maze_model_dialog();
    void maze_model_generations_data();
    void maze_model_generations();
    void maze_model_name_too_long();
    void maze_model_reopening_and_failures();
    void scoring_points_dialog();
    void general_text_dialog();
    void file_menu_starts_editor();
    void mode_switch();
    void verifier_boxes_go_the_stations_way();
    void close_closes_every_window();
};

namespace {
// True when the call throws (QVERIFY_THROWS_EXCEPTION needs Qt 6.3).
template <typename F>
bool throws(F&& call) {
    // Only exceptions derived from std::exception count; a call that throws anything else lets it
    // pass out of this helper and fails the test as an error, not as a false result.
    try {
        call();
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

// These five timer buttons are enabled and disabled as one group: all off at start and in
// debugging mode, all on after a switch to contest mode while a simulation runs.
QList<QPushButton*> contest_buttons(Mydemo& w) {
    return {w.timer_btn_start, w.timer_btn_touch, w.timer_btn_save, w.timer_btn_stop,
            w.timer_btn_reset};
}

// Whether the label, as the form places and sizes it, shows its text whole on one line.
QString label_fit(const QLabel& label) {
    // The form gives this label a fixed 221x41 geometry. A label that had grown to fit its text
    // would pass the width and height test, so a changed size is reported as a misfit too.
    const QSize need = label.sizeHint();
    if (label.size() != QSize(221, 41) || need.width() > label.width() ||
        need.height() > label.height())
        return QString("\"%1\" needs %2x%3, the label is %4x%5")
            .arg(label.text())
            .arg(need.width())
            .arg(need.height())
            .arg(label.width())
            .arg(label.height());
    // An empty result means the text fits. Callers test isEmpty() and pass the message to QVERIFY2
    // so that a failure shows both sizes.
    return QString();
}
}  // namespace

// Checks the window just after start: contest mode and Chinese are selected, the debug tabs and
// the mode menu are off, and the contest buttons wait until a simulation runs.
void StationWindowTest::startup_states() {
    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY(w.isVisible());
    // The window opens at a fixed place on the screen, not at a place the window manager picks.
    QCOMPARE(w.pos(), QPoint(1270, 0));
    QCOMPARE(w.username, QString("alice"));
    // The checked mode action is disabled so that the mode in use cannot be chosen again. The
    // other mode's action stays enabled, because switching is done by triggering it.
    QVERIFY(w.set_action_model_contest->isChecked());
    QVERIFY(!w.set_action_model_contest->isEnabled());
    QVERIFY(!w.set_action_model_debug->isChecked());
    QVERIFY(w.set_action_model_debug->isEnabled());
    QVERIFY(w.set_action_lang_chinese->isChecked());
    QVERIFY(!w.set_action_lang_chinese->isEnabled());
    QVERIFY(!w.set_action_lang_english->isChecked());
    QVERIFY(!w.set_action_lang_english->isEnabled());
    QVERIFY(!w.debug_tab_1->isEnabled());
    QVERIFY(!w.debug_tab_2->isEnabled());
    QVERIFY(!w.menu_9->isEnabled());
    for (QPushButton* b : contest_buttons(w))
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(!w.groupBox->isEnabled());
    QVERIFY(w.arena_cbbox->isEnabled());
    QVERIFY(w.arena_btn->isEnabled());
    // The fixture's config.ini has flag 0. Only a flag of exactly 519 shows this button; see
    // startup_fails_without_settings.
    QVERIFY(w.arena_rbtn->isHidden());  // flag 0
    QStringList items, levels;
    // The combo box must list settings::levels in the same order, and it starts on the first of
    // them.
    for (int i = 0; i < w.arena_cbbox->count(); ++i) items << w.arena_cbbox->itemText(i);
    for (const char* level : settings::levels) levels << level;
    QCOMPARE(items, levels);
    QCOMPARE(w.arena_cbbox->currentText(), levels.first());
    // The dialogs are held by the window and taken out with get(). They have no Qt parent, so each
    // is a top-level window of its own, which close_closes_every_window depends on.
    const QList<QWidget*> dialogs = {w.widget_modelpath.get(), w.widget_timer_rules.get(),
                                     w.widget_scores.get(),    w.widget_common.get(),
                                     w.widget_mazemake.get(),  w.widget_verify.get(),
                                     w.widget_upload.get()};
    for (QWidget* d : dialogs) {
        QVERIFY(!d->isVisible());
        QVERIFY(!d->parent());
        QCOMPARE(d->pos(), QPoint(800, 300));
    }
    // The station's limits start from the shared contest defaults; contest_limits_dialog checks
    // that the rules form starts from the same values.
    QCOMPARE(w.timer_totaltime_limit, contest::default_totaltime_limit);
    QCOMPARE(w.timer_touch_limit, contest::default_touch_limit);
    QCOMPARE(w.timer_reward, contest::default_reward);
    // (0, 1) matches what 清除 in the scoring dialog puts into every x and y box.
    QCOMPARE(w.score4, std::make_pair(0, 1));
    QCOMPARE(w.process_code->state(), QProcess::NotRunning);
    QCOMPARE(w.process_debug->state(), QProcess::NotRunning);
    QVERIFY(f.log_lines().isEmpty());  // nothing killed, nothing started

    // The often-changing labels are made opaque after the window's first showing, not
    // before it.
    const QList<QLabel*> often = {w.timer_label_totaltime, w.timer_label_mazetime,
                                  w.timer_label_runtime, w.mouse_label_lv, w.mouse_label_rv};
    for (QLabel* label : often) QVERIFY(!label->autoFillBackground());
    // The labels change only after the first showing, so the test waits for the window to be
    // exposed. It then polls for up to 10 s while the event loop runs.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (QLabel* label : often)
        QTRY_VERIFY2_WITH_TIMEOUT(label->autoFillBackground(), qPrintable(label->objectName()),
                                  10000);
}

// A start without config.ini must throw, and it must leave no top-level window on screen behind
// it.
void StationWindowTest::startup_fails_without_settings() {
    StationFixture f;
    QFile::remove(f.path("config.ini"));
    QVERIFY(throws([&] { f.start(); }));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QVERIFY2(!top->isVisible(), qPrintable(top->windowTitle()));
    }
    // A flag of exactly 519 shows the headless choice.
    QByteArray config = f.original_config;
    // QByteArray::replace works in place on this local copy, so f.original_config keeps the
    // unchanged text.
    f.write("config.ini", config.replace("flag = 0", "flag = 519"));
    // The same fixture can be started again after a failed start.
    QVERIFY(!f.start().arena_rbtn->isHidden());
}

void StationWindowTest::pictures_fill_labels() {
    StationFixture f;
    // With no statics/ folder the labels stay empty; the start does not fail.
    QCOMPARE(f.start().label_maze->pixmap().isNull(), true);  // no statics/: empty labels
    QCOMPARE(f.station->label_logo->pixmap().isNull(), true);
    // The pictures are read only when the station starts, so it is stopped before they are written
    // and started again after.
    f.stop();
    QDir(f.path("")).mkdir("statics");
    // Both pictures are 40x20. The pixmaps keep that size even though the maze label scales its
    // contents when drawn, so the size proves the file was loaded.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(f.path("statics/maze.png")));
    QVERIFY(picture.save(f.path("statics/logo.png")));
    Mydemo& w = f.start();
    QCOMPARE(w.label_maze->pixmap().size(), QSize(40, 20));
    QCOMPARE(w.label_logo->pixmap().size(), QSize(40, 20));
    QVERIFY(w.label_maze->hasScaledContents());
}

void StationWindowTest::reload_refills_levels() {
    StationFixture f;
    Mydemo& w = f.start();
    // Index 3 does not exist in the two-level list loaded below. After the reload the selection
    // must fall back to the first new level rather than keep the old index.
    w.arena_cbbox->setCurrentIndex(3);
    // The file has "Primary" in mixed case, and the combo box lists it as "primary". The level
    // keys are therefore shown in lower case.
    f.write("config.ini", "[maze]\ncollege = c.world\nPrimary = p.world\n[system]\n");
    w.file_action_reloadconfig->trigger();
    QCOMPARE(w.arena_cbbox->count(), 2);
    QCOMPARE(w.arena_cbbox->itemText(0), QString("college"));
    QCOMPARE(w.arena_cbbox->itemText(1), QString("primary"));
    QCOMPARE(w.arena_cbbox->currentText(), QString("college"));
    // A successful reload shows no box.
    QVERIFY(f.info_boxes.empty());
}

void StationWindowTest::failed_reload_keeps_settings_data() {
    // Each row damages config.ini in its own way, and names a piece of text that the single error
    // box must contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");  // a part of the box's text
    QTest::newRow("removed") << "removed"
                             << "config.ini";
    QTest::newRow("a folder in its place") << "folder"
                                           << "config.ini";
    QTest::newRow("not UTF-8") << "bytes"
                               << "UTF-8";
    // The second [robot] section is inserted before [system], so the line number in the message
    // depends on where the fixture's config.ini places that section.
    QTest::newRow("read error late in the file") << "repeated"
                                                 << "第 31 行：节 [robot] 出现了第二次";
    QTest::newRow("no section maze") << "no maze"
                                     << "[maze]";
    QTest::newRow("hand edit with a line that is no setting")
        << "hand edit"
        << "第 17 行：“measured again today”既不是节标题";
}

// A reload that fails changes nothing: the settings, the levels and config.ini stay, and the
// menus and the respawn go on working with the settings in use. No save writes over the file
// that could not be read, nor over one mended but not reloaded yet; a reload that succeeds
// lets them write again.
void StationWindowTest::failed_reload_keeps_settings() {
    // The flow: break the file, reload, and check that nothing changed. Then check that the menus
    // and the respawn still use the old settings, that both saves are refused until a reload
    // succeeds, and that both saves write after it.
    QFETCH(QString, fault);
    QFETCH(QString, says);
    StationFixture f;
    // The robot reset below is checked through gz.log, which this installs.
    install_fake_gz(f);
    Mydemo& w = f.start();
    // The level is chosen before the failed reload, so the test can see that the selection
    // survives it.
    w.arena_cbbox->setCurrentText("senior");
    QByteArray broken = f.original_config;
    if (fault == "removed") {
        QFile::remove(f.path("config.ini"));
    } else if (fault == "folder") {
        QFile::remove(f.path("config.ini"));
        // A folder with the file's name makes the path exist but leaves nothing to read as a file.
        QVERIFY(QDir(f.path("")).mkdir("config.ini"));
    } else {
        // The byte 0xFF never occurs in valid UTF-8, so reading the file as UTF-8 fails.
        if (fault == "bytes") broken.replace("senior.world", "senior\xff.world");
        if (fault == "repeated") broken.replace("[system]", "[robot]\n[system]");
        if (fault == "no maze") broken.replace("[maze]", "[mazes]");
        if (fault == "hand edit")
            broken.replace("threshold_l = 0.085\n", "threshold_l = 0.07\nmeasured again today\n");
        f.write("config.ini", broken);
    }
    // This snapshot shows later that neither the reload nor the refused saves touched the file.
    const QByteArray file_before = f.read("config.ini");
    w.file_action_reloadconfig->trigger();
    QCOMPARE(f.info_boxes.size(), size_t(1));
    QCOMPARE(f.info_boxes[0].title, QString("重载配置失败"));
    QVERIFY2(
        f.info_boxes[0].text.contains(says) && f.info_boxes[0].text.contains("此前的设置和关卡"),
        qPrintable(f.info_boxes[0].text));
    // In the station's words: no English but the system's error text and the file's own.
    static const QRegularExpression english(
        "\\b(line|cannot|section|settings|appears|neither|stands|key)\\b");
    QVERIFY2(!english.match(f.info_boxes[0].text).hasMatch(), qPrintable(f.info_boxes[0].text));
    QCOMPARE(f.read("config.ini"), file_before);  // left alone
    // The five levels loaded at start are still listed after the failed reload.
    QCOMPARE(w.arena_cbbox->count(), 5);
    QCOMPARE(w.arena_cbbox->currentText(), QString("senior"));
    QCOMPARE(w.base_server(), QString("http://127.0.0.1:8000"));

    // 迷宫模型更改 opens with the entries in use.
    w.model_action_mazechange->trigger();
    QVERIFY(w.widget_modelpath->isVisible());
    // The dialog's own level box starts on the first level, so the label shows that level's maze
    // entry from the settings in use, not the senior one chosen in the window.
    QCOMPARE(w.widget_modelpath->label_path->text(), QString("world/primary.world"));
    // 重设机器人 deletes the robot and puts it back.
    w.ui_enable_init(0);
    w.arena_btn_reset_position->click();
    // The respawn deletes the robot and then spawns it again from the robot entry of the settings
    // in use. The polling allows 30 s because the gz commands run as separate processes.
    QTRY_COMPARE_WITH_TIMEOUT(
        QString::fromUtf8(f.read("gz.log")),
        QString("model -m ZLN_Robot -d\n"
                "model -m ZLN_Robot -f models/micromouse.urdf -x -1.35 -y -1.35 -Y 1.5708\n"),
        30000);
    // The button is disabled while the respawn runs and is enabled again when it ends.
    QTRY_VERIFY_WITH_TIMEOUT(w.arena_btn_reset_position->isEnabled(), 30000);
    // No notice here means that the respawn found everything it needed in the old settings.
    QVERIFY(f.notices.empty());
    // Both saves are refused with the reload's error and leave the file as it is.
    const QString reload_error = f.info_boxes[0].text.section("\n\n", 0, 0);
    const auto refused = [&](const InfoBox& box, const QString& title) {
        QCOMPARE(box.title, title);
        QVERIFY2(box.text.contains(reload_error) && box.text.contains("重载配置"),
                 qPrintable(box.text));
    };
    // QTest::mouseClick on a disabled widget emits no clicked signal, so the tabs holding the save
    // button are enabled by hand.
    w.debug_tab_1->setEnabled(true);
    w.debug_tab_2->setEnabled(true);
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    // The parameter save reports through the notice hook, and the model path save reports through
    // the info box hook, so each is counted in its own list.
    QCOMPARE(f.notices.size(), std::size_t(1));
    refused(f.notices[0], "参数保存失败");
    QCOMPARE(f.read("config.ini"), file_before);
    Modelpath& d = *w.widget_modelpath;
    const QString level = d.cbbox_kind->currentText();
    // The fixture hands queued paths to the station's file choosers in order, so the next 更改
    // receives this file.
    f.chosen_files.enqueue(f.path("new.world"));
    QTest::mouseClick(d.btn_change, Qt::LeftButton);
    QTest::mouseClick(d.btn_ok, Qt::LeftButton);
    QCOMPARE(f.info_boxes.size(), std::size_t(2));
    refused(f.info_boxes[1], "保存配置失败");
    QCOMPARE(f.read("config.ini"), file_before);
    // The refusal leaves the settings in memory alone as well: the entry is still the one read at
    // start.
    QCOMPARE(w.config->get("maze", level), QString("world/%1.world").arg(level));

    // Mended by hand but not reloaded: still refused (a save would drop the comment).
    if (fault == "folder") QVERIFY(QDir(f.path("")).rmdir("config.ini"));
    const QByteArray mended = "# mended by hand\n" + f.original_config;
    f.write("config.ini", mended);
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(f.notices.size(), std::size_t(2));
    refused(f.notices[1], "参数保存失败");
    QCOMPARE(f.read("config.ini"), mended);

    // Reloaded: both saves write again.
    w.file_action_reloadconfig->trigger();
    // No new box appears, which shows the reload succeeded.
    QCOMPARE(f.info_boxes.size(), std::size_t(2));
    QTest::mouseClick(w.control_btn_save, Qt::LeftButton);
    QCOMPARE(f.notices.size(), std::size_t(2));
    // A save writes the file from the settings, so the comment line taken in by the reload is not
    // kept. The result equals the fixture's original file.
    QCOMPARE(f.read("config.ini"), f.original_config);
    // The dialog still holds the file chosen before the refusal, so OK now stores it.
    QTest::mouseClick(d.btn_ok, Qt::LeftButton);
    QCOMPARE(f.info_boxes.size(), std::size_t(2));
    QByteArray saved = f.original_config;
    // The expected file has the dialog's level line pointing to the absolute path of new.world,
    // and nothing else changed.
    saved.replace(QString("%1 = world/%1.world").arg(level).toUtf8(),
                  QString("%1 = %2").arg(level, f.path("new.world")).toUtf8());
    QCOMPARE(f.read("config.ini"), saved);
}

// base_server() reads the current settings each time it is called, so a reload changes it at once
// and a reload without the key makes it throw.
void StationWindowTest::base_server_read_afresh() {
    StationFixture f;
    Mydemo& w = f.start();
    QCOMPARE(w.base_server(), QString("http://127.0.0.1:8000"));
    QByteArray config = f.original_config;
    f.write("config.ini",
            config.replace("base_server = http://127.0.0.1:8000", "base_server = https://e.org/"));
    w.file_action_reloadconfig->trigger();
    // The configured value ends in a slash, yet joining it with a path that starts with one gives
    // a single slash. base_server() therefore drops a trailing slash.
    QCOMPARE(w.base_server() + "/mzhub/upload/", QString("https://e.org/mzhub/upload/"));
    f.write("config.ini", f.original_config.replace("base_server = http://127.0.0.1:8000\n", ""));
    w.file_action_reloadconfig->trigger();
    // Without the key there is no fallback address; the call throws.
    QVERIFY(throws([&] { w.base_server(); }));
}

// The title says while the evaluation server is the project's stand-in (the address that
// tools/start.sh gave it), and no longer once base_server names another.
void StationWindowTest::stand_in_server_in_title() {
    const QString form_title = "ZLN-LX v2.0迷宫机器人虚拟仿真评测系统";
    // The variable is set before the fixture starts the window, so the title is built with it from
    // the first showing.
    qputenv("ARENA_STAND_IN_SERVER", "http://127.0.0.1:8000");
    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY2(w.windowTitle().startsWith(form_title + " — 评测服务器是本项目的替身服务器"
                                                     "(http://127.0.0.1:8000)"),
             qPrintable(w.windowTitle()));
    QVERIFY2(w.windowTitle().contains("不会到达正式的评测服务器"), qPrintable(w.windowTitle()));
    QByteArray config = f.original_config;
    // The same server written with a trailing slash is still recognised.
    f.write("config.ini", config.replace("base_server = http://127.0.0.1:8000",
                                         "base_server = http://127.0.0.1:8000/"));
    w.file_action_reloadconfig->trigger();
    QVERIFY2(w.windowTitle().contains("替身服务器"), qPrintable(w.windowTitle()));
    // config was already changed in place by the previous replace, so the slash form is the text
    // being replaced here. Another server restores the form's plain title.
    f.write("config.ini", config.replace("base_server = http://127.0.0.1:8000/",
                                         "base_server = http://192.0.2.7:8000"));
    w.file_action_reloadconfig->trigger();
    QCOMPARE(w.windowTitle(), form_title);
    // Without the environment variable, even the matching base_server leaves the title plain. The
    // note needs both the variable and a matching server.
    qunsetenv("ARENA_STAND_IN_SERVER");
    f.write("config.ini", f.original_config);
    w.file_action_reloadconfig->trigger();
    QCOMPARE(w.windowTitle(), form_title);
}

// config.ini edited by hand while the station runs: a model path's save is refused, leaves the
// file and the settings in use as they are and says what to do; after 重载配置 it writes, with
// the edit taken in.
void StationWindowTest::model_path_save_keeps_hand_edit() {
    StationFixture f;
    Mydemo& w = f.start();
    QByteArray edited = f.original_config;
    edited.replace("base_server = http://127.0.0.1:8000", "base_server = http://127.0.0.1:8001");
    // The added comment line makes the file differ from what the station last read, without
    // changing any setting.
    edited.replace("[maze]\n", "[maze]\n# the contest's mazes\n");
    f.write("config.ini", edited);
    Modelpath& d = *w.widget_modelpath;
    w.model_action_mazechange->trigger();
    d.cbbox_kind->setCurrentText("junior");
    f.chosen_files.enqueue(f.path("new.world"));
    QTest::mouseClick(d.btn_change, Qt::LeftButton);
    QTest::mouseClick(d.btn_ok, Qt::LeftButton);
    // The refused save leaves the edited file exactly as written, and the setting in memory stays
    // the one read at start.
    QCOMPARE(f.read("config.ini"), edited);
    QCOMPARE(w.config->get("maze", "junior"), QString("world/junior.world"));
    QCOMPARE(f.info_boxes.size(), std::size_t(1));
    QCOMPARE(f.info_boxes[0].title, QString("保存配置失败"));
    // The message says that the file was changed and that 重载配置 should be used, and it contains
    // none of the English error words.
    QVERIFY2(f.info_boxes[0].text.contains("被修改过") &&
                 f.info_boxes[0].text.contains("重载配置") &&
                 !f.info_boxes[0].text.contains("cannot"),
             qPrintable(f.info_boxes[0].text));

    w.file_action_reloadconfig->trigger();
    // The dialog still holds junior and the chosen file across the reload, so a second OK stores
    // them.
    QTest::mouseClick(d.btn_ok, Qt::LeftButton);
    QCOMPARE(f.info_boxes.size(), std::size_t(1));
    // The saved file takes in the hand-edited base_server but not the comment line, because the
    // save writes the file from the settings.
    QByteArray saved = f.original_config;
    saved.replace("base_server = http://127.0.0.1:8000", "base_server = http://127.0.0.1:8001");
    saved.replace("junior = world/junior.world", ("junior = " + f.path("new.world")).toUtf8());
    QCOMPARE(f.read("config.ini"), saved);
}

void StationWindowTest::model_paths_dialog_data() {
    QTest::addColumn<bool>("robot");
    QTest::addColumn<QString>("chosen");          // relative to the project folder; "" = cancel
    QTest::addColumn<QString>("label");           // "=" : the chosen path
    QTest::addColumn<QByteArray>("stored_line");  // the junior line written; "" = nothing

    // "urdf without dot" is accepted and "upper case" is not, so the check is a case-sensitive
    // test that the name ends in "urdf".
    QTest::newRow("urdf") << true << "m/r.urdf"
                          << "=" << QByteArray("junior = $m/r.urdf");
    QTest::newRow("urdf without dot") << true << "m/rurdf"
                                      << "=" << QByteArray("junior = $m/rurdf");
    QTest::newRow("upper case") << true << "m/r.URDF"
                                << "请选择一个urdf文件" << QByteArray();
    QTest::newRow("world for robot") << true << "m/a.world"
                                     << "请选择一个urdf文件" << QByteArray();
    QTest::newRow("cancelled") << true << ""
                               << "请选择一个urdf文件" << QByteArray();
    // A percent sign is stored doubled in config.ini, and reading the file back yields the single
    // sign.
    QTest::newRow("percent") << true << "m/100%/r%.urdf"
                             << "=" << QByteArray("junior = $m/100%%/r%%.urdf");
    // Each line break in the path is stored as a continuation line that starts with a tab. This
    // keeps "[maze]" from being read as a section heading.
    QTest::newRow("line break") << true << "m/a\n[maze]\nb.urdf"
                                << "=" << QByteArray("junior = $m/a\n\t[maze]\n\tb.urdf");
    // The choice is accepted on the label, but the save writes nothing and the file stays as it
    // was.
    QTest::newRow("line like a comment") << true << "m/a\n#b.urdf"
                                         << "=" << QByteArray();
    QTest::newRow("world") << false << "w/new.world"
                           << "=" << QByteArray("junior = $w/new.world");
    QTest::newRow("urdf for maze") << false << "m/r.urdf"
                                   << "请选择一个world文件" << QByteArray();
}

// Opens the dialog through the row's menu action, chooses one accepted file and then the row's
// file, and saves directly. The written line and the path read back are then compared with the
// row.
void StationWindowTest::model_paths_dialog() {
    QFETCH(bool, robot);
    QFETCH(QString, chosen);
    QFETCH(QString, label);
    QFETCH(QByteArray, stored_line);
    StationFixture f;
    Mydemo& w = f.start();
    Modelpath& d = *w.widget_modelpath;
    const QString section = robot ? "robot" : "maze";
    (robot ? w.model_action_robotchange : w.model_action_mazechange)->trigger();
    QVERIFY(d.isVisible());
    QCOMPARE(d.windowTitle(), section + " model");
    QCOMPARE(d.label_path->text(),
             robot ? QString("models/micromouse.urdf") : QString("world/primary.world"));
    // OK stays disabled until a file has been accepted.
    QVERIFY(!d.btn_ok->isEnabled());
    d.cbbox_kind->setCurrentText("junior");
    QCOMPARE(d.label_path->text(),
             robot ? QString("models/micromouse.urdf") : QString("world/junior.world"));

    // An accepted file first, then the choice of this row.
    f.chosen_files.enqueue(f.path(robot ? "first.urdf" : "first.world"));
    d.btn_change->click();
    QVERIFY(d.btn_ok->isEnabled());
    const QString path = chosen.isEmpty() ? QString() : f.path(chosen);
    f.chosen_files.enqueue(path);
    d.btn_change->click();
    // model_filename takes every choice as it comes, rejected ones and an empty cancel included.
    // Only the label and OK reflect the check.
    QCOMPARE(w.model_filename, path);
    QCOMPARE(d.label_path->text(), label == "=" ? path : label);
    QCOMPARE(d.btn_ok->isEnabled(), label == "=");

    w.menubar_model_path_save();  // as a press of OK, even where the button is disabled
    const QByteArray old_line =
        robot ? "junior = models/micromouse.urdf" : "junior = world/junior.world";
    QByteArray expected = f.original_config;
    if (!stored_line.isEmpty()) {
        // "$" in the row stands for the fixture folder followed by a slash, which makes the stored
        // path absolute.
        expected.replace(old_line,
                         QByteArray(stored_line).replace("$", (f.dir.path() + "/").toUtf8()));
    }
    QCOMPARE(f.read("config.ini"), expected);
    if (!stored_line.isEmpty()) {
        // Reading the file back through Settings proves that the percent escaping and the tab
        // continuation lines decode to the exact chosen path.
        settings::Settings back;
        back.read_file(f.path("config.ini"));
        QCOMPARE(back.get(section, "junior"), path);
        // A successful save leaves the dialog open, with OK still enabled.
        QVERIFY(d.isVisible());
        QVERIFY(d.btn_ok->isEnabled());
    }
}

// The dialog keeps its level box across closing and across a switch between the robot and maze
// actions. The title and the path follow the action used.
void StationWindowTest::model_paths_dialog_shows_selected_level() {
    StationFixture f;
    Mydemo& w = f.start();
    Modelpath& d = *w.widget_modelpath;
    w.model_action_mazechange->trigger();
    d.cbbox_kind->setCurrentText("senior");
    d.close();
    w.model_action_robotchange->trigger();
    QCOMPARE(d.cbbox_kind->currentText(), QString("senior"));
    QCOMPARE(d.windowTitle(), QString("robot model"));
    QCOMPARE(d.label_path->text(), QString("models/micromouse.urdf"));
    w.model_action_mazechange->trigger();
    QCOMPARE(d.label_path->text(), QString("world/senior.world"));
    // A new level key is added at the end of its section.
    w.config->set("maze", "extra", "x");
    f.chosen_files.enqueue(f.path("u.world"));
    d.btn_change->click();
    d.btn_ok->click();
    d.btn_ok->click();  // a second press writes the same again
    QVERIFY(f.read("config.ini")
                .contains("senior = " + f.path("u.world").toUtf8() +
                          "\ncollege = world/college.world\n"
                          "university = world/university.world\nextra = x\n\n[robot]"));
}

void StationWindowTest::model_paths_dialog_without_entry_data() {
    QTest::addColumn<bool>("robot");
    // The cut text must occur in the fixture's config.ini; it is checked before it is removed.
    QTest::addColumn<QByteArray>("cut");  // taken out of config.ini
    QTest::addColumn<QString>("label");   // for the level "junior"
    QTest::addColumn<bool>("stores");     // a chosen file is stored under "junior"
    QTest::newRow("robot entry") << true << QByteArray("junior = models/micromouse.urdf\n")
                                 << "[robot]中没有junior: 请选择文件(更改)" << true;
    QTest::newRow("maze entry") << false << QByteArray("junior = world/junior.world\n")
                                << "[maze]中没有junior: 请选择文件(更改)" << true;
    // Removing the whole robot section leaves no place to store a choice. The label asks to add
    // the section and reload instead.
    QTest::newRow("robot section")
        << true
        << QByteArray(
               "[robot]\nprimary = models/micromouse.urdf\njunior = models/micromouse.urdf\n"
               "senior = models/micromouse.urdf\ncollege = models/micromouse.urdf\n"
               "university = models/micromouse.urdf\n\n")
        << "config.ini缺少[robot]节: 补上后重载配置" << false;
}

// The dialog opens for a level that its section lacks and says so on its label.
void StationWindowTest::model_paths_dialog_without_entry() {
    QFETCH(bool, robot);
    QFETCH(QByteArray, cut);
    QFETCH(QString, label);
    QFETCH(bool, stores);
    StationFixture f;
    QByteArray config = f.original_config;
    // If the text were missing, the replace would change nothing and the row would test the full
    // file.
    QVERIFY(config.contains(cut));
    f.write("config.ini", config.replace(cut, ""));
    Mydemo& w = f.start();
    Modelpath& d = *w.widget_modelpath;
    QAction* entry = robot ? w.model_action_robotchange : w.model_action_mazechange;
    // The level is set before the action triggers, and opening the dialog keeps it.
    d.cbbox_kind->setCurrentText("junior");
    entry->trigger();
    QVERIFY(d.isVisible());
    QCOMPARE(d.label_path->text(), label);
    QVERIFY(!d.btn_ok->isEnabled());
    // The width of the label text is compared with the width of the label.
    QVERIFY2(d.label_path->sizeHint().width() <= d.label_path->width(),
             qPrintable(QString::number(d.label_path->width())));
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // One screenshot is saved for each row, named by the row's data tag.
    save_screenshot(QString("model_paths_") + QTest::currentDataTag(), &d);
    // Switching to a level that has an entry shows it; back again says so again.
    d.cbbox_kind->setCurrentText("senior");
    // With the section present, another level shows its entry. With the section missing, every
    // level shows the missing-section text.
    QCOMPARE(d.label_path->text(),
             stores ? (robot ? QString("models/micromouse.urdf") : QString("world/senior.world"))
                    : QString("config.ini缺少[robot]节: 补上后重载配置"));
    d.cbbox_kind->setCurrentText("junior");
    QCOMPARE(d.label_path->text(), label);
    // A file chosen for it is stored under that level.
    const QString chosen = f.path(robot ? "m/r.urdf" : "w/j.world");
    f.chosen_files.enqueue(chosen);
    d.btn_change->click();
    d.btn_ok->click();
    settings::Settings back;
    back.read_file(f.path("config.ini"));
    // has_key must equal stores: a missing entry is added under the level, but a missing section
    // gets nothing.
    QCOMPARE(back.has_key(robot ? "robot" : "maze", "junior"), stores);
    if (stores) QCOMPARE(back.get(robot ? "robot" : "maze", "junior"), chosen);
    QCOMPARE(f.info_boxes.size(), std::size_t(stores ? 0 : 1));  // the store into no section
}

// Checks that the form, the station and 清除 share one set of defaults, that the boxes change the
// station's limits only on OK, and that reopening shows the boxes as they were left.
void StationWindowTest::contest_limits_dialog() {
    StationFixture f;
    Mydemo& w = f.start();
    Rules& d = *w.widget_timer_rules;
    // The form's start values, the station's and those of 清除 are the one set of defaults.
    const int defaults[] = {contest::default_totaltime_limit, contest::default_touch_limit,
                            contest::default_reward};
    // The form's starting values match the defaults, before the dialog is ever opened.
    QCOMPARE((std::vector<int>{d.sbox_totaltime_limit->value(), d.sbox_touch_limit->value(),
                               d.sbox_reward->value()}),
             std::vector<int>(std::begin(defaults), std::end(defaults)));
    QCOMPARE((std::vector<int>{w.timer_totaltime_limit, w.timer_touch_limit, w.timer_reward}),
             std::vector<int>(std::begin(defaults), std::end(defaults)));
    w.set_action_rule->trigger();
    QVERIFY(d.isVisible());
    d.sbox_totaltime_limit->setValue(300);
    d.sbox_touch_limit->setValue(1);
    d.sbox_reward->setValue(0);
    // 600 is the default total time. It stays in force until OK is pressed.
    QCOMPARE(w.timer_totaltime_limit, 600);
    d.btn_ok->click();
    QCOMPARE(w.timer_totaltime_limit, 300);
    QCOMPARE(w.timer_touch_limit, 1);
    QCOMPARE(w.timer_reward, 0);
    // 清除 resets the boxes to the defaults but does not touch the station's limits.
    d.btn_clear->click();
    QCOMPARE(d.sbox_totaltime_limit->value(), 600);
    QCOMPARE(d.sbox_touch_limit->value(), 3);
    QCOMPARE(d.sbox_reward->value(), 5);
    QCOMPARE(w.timer_totaltime_limit, 300);  // until OK
    d.close();
    w.set_action_rule->trigger();
    // Reopening shows the cleared boxes, not the 300 in force, so the boxes are not reloaded from
    // the station.
    QCOMPARE(d.sbox_totaltime_limit->value(), 600);
}

void StationWindowTest::maze_model_dialog_data() {
    QTest::addColumn<QString>("file");   // the file chosen, copied from a real maze
    QTest::addColumn<QString>("label");  // after choosing
    QTest::addColumn<QString>("world");  // the world file written, "" = none
    // "dotted folder" shows that dots in the folder do not shape the name. "two dots" shows that
    // the world file is named by the part before the first dot.
    QTest::newRow("maze") << "mazes/maze5.ZLN"
                          << "maze5.ZLN"
                          << "./world/maze5.world";
    QTest::newRow("dotted folder") << "maze.sets/maze5.ZLN"
                                   << "maze5.ZLN"
                                   << "./world/maze5.world";
    // The name without a dot is accepted, so the check is that the name ends in "ZLN". "lower
    // case" is rejected, so the check is case-sensitive.
    QTest::newRow("no dot") << "mazes/mazeZLN"
                            << "mazeZLN"
                            << "./world/mazeZLN.world";
    QTest::newRow("two dots") << "mazes/a.b.ZLN"
                              << "a.b.ZLN"
                              << "./world/a.world";
    QTest::newRow("lower case") << "mazes/maze5.zln"
                                << "请选择一个ZLN文件"
                                << "";
    QTest::newRow("text file") << "mazes/notes.txt"
                               << "请选择一个ZLN文件"
                               << "";
    QTest::newRow("cancelled") << ""
                               << "请选择一个ZLN文件"
                               << "";
}

void StationWindowTest::maze_model_dialog() {
    QFETCH(QString, file);
    QFETCH(QString, label);
    QFETCH(QString, world);
    StationFixture f;
    Mydemo& w = f.start();
    MazeMake& d = *w.widget_mazemake;
    if (!file.isEmpty()) {
        // The row's file is made by copying a real maze to the row's path, creating its folders
        // first.
        QDir(f.path("")).mkpath(QFileInfo(f.path(file)).path());
        QFile::copy(f.path("mazes/maze5.ZLN"), f.path(file));
    }
    // An accepted choice first: a rejected one after it must not generate.
    w.model_action_mazemake->trigger();
    QVERIFY(d.isVisible());
    QVERIFY(!d.btn_generate->isEnabled());
    f.chosen_files.enqueue(f.path("mazes/maze5.ZLN"));
    d.btn_open->click();
    QVERIFY(d.btn_generate->isEnabled());
    f.chosen_files.enqueue(file.isEmpty() ? QString() : f.path(file));
    d.btn_open->click();
    QCOMPARE(d.label_path->text(), label);
    QCOMPARE(d.btn_generate->isEnabled(), !world.isEmpty());
    w.menubar_model_zln_generate();  // as a press, even where the button is disabled
    // Only files count, and the world folder holds no file until a generation writes one.
    const QStringList written = QDir(f.path("world")).entryList(QDir::Files);
    if (world.isEmpty()) {
        QVERIFY(written.isEmpty());
        QCOMPARE(d.label_path->text(), label);
        return;
    }
    // Exactly one world file is written, with the name the row expects.
    QCOMPARE(written, QStringList{QFileInfo(world).fileName()});
    const QString name = QFileInfo(world).completeBaseName();
    QCOMPARE(d.label_path->text(), name + "制作成功");
    // The tool tip names the written file. Canonical paths are compared so that the "./" in the
    // row does not matter.
    QCOMPARE(QFileInfo(d.label_path->toolTip()).canonicalFilePath(),
             QFileInfo(f.path(world)).canonicalFilePath());
    // The written world file is SDF, marked by its <sdf element.
    QVERIFY(f.read(world).contains("<sdf"));
}

void StationWindowTest::maze_model_generations_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("short name") << "maze5";
    QTest::newRow("long name") << "br2024-robochallenge-day2";
    // A name with %1 and %2 shows whether the name is passed through QString::arg: any
    // substitution would change the label and the file name.
    QTest::newRow("percent name") << "a%1%2";
}

// First and second generation: the success text whole on the label's one line, the file
// written in its tool tip.
void StationWindowTest::maze_model_generations() {
    QFETCH(QString, name);
    StationFixture f;
    Mydemo& w = f.start();
    MazeMake& d = *w.widget_mazemake;
    // A copy of a real maze under the row's name lets the name alone vary between rows.
    QFile::copy(f.path("mazes/maze5.ZLN"), f.path("mazes/" + name + ".ZLN"));
    w.model_action_mazemake->trigger();
    // The window is exposed first so that the label's geometry is final before label_fit measures
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    f.chosen_files.enqueue(f.path("mazes/" + name + ".ZLN"));
    d.btn_open->click();
    QCOMPARE(d.label_path->text(), name + ".ZLN");
    QVERIFY2(label_fit(*d.label_path).isEmpty(), qPrintable(label_fit(*d.label_path)));
    // A name that fits the label needs no tool tip.
    QCOMPARE(d.label_path->toolTip(), QString());

    d.btn_generate->click();
    const QString first = "world/" + name + ".world";
    const QByteArray written = f.read(first);
    QCOMPARE(d.label_path->text(), name + "制作成功");
    QVERIFY2(label_fit(*d.label_path).isEmpty(), qPrintable(label_fit(*d.label_path)));
    QVERIFY2(QFileInfo(d.label_path->toolTip()).isAbsolute(), qPrintable(d.label_path->toolTip()));
    QCOMPARE(QFileInfo(d.label_path->toolTip()).canonicalFilePath(),
             QFileInfo(f.path(first)).canonicalFilePath());
    QVERIFY(d.grab().save(qEnvironmentVariable("ARENA_ARTIFACTS_DIR", ".") +
                          "/station_maze_model_" + name + ".png"));

    // A folder whose name resembles a second-generation file must neither be counted nor block the
    // write.
    QDir(f.path("")).mkpath("world/" + name + "_x");  // a folder does not disturb
    d.btn_generate->click();
    const QStringList files = QDir(f.path("world")).entryList(QDir::Files);
    // The second generation leaves the first file alone and writes a new one, so exactly two files
    // exist.
    QCOMPARE(files.size(), 2);
    const QString second = files.at(files.at(0) == name + ".world" ? 1 : 0);
    // The second file takes the name, an underscore, four more characters and ".world".
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(name) + "_.{4}\\.world$")
                 .match(second)
                 .hasMatch(),
             qPrintable(second));
    QCOMPARE(f.read(first), written);
    QCOMPARE(d.label_path->text(), name + "制作成功");
    QVERIFY2(label_fit(*d.label_path).isEmpty(), qPrintable(label_fit(*d.label_path)));
    QCOMPARE(QFileInfo(d.label_path->toolTip()).canonicalFilePath(),
             QFileInfo(f.path("world/" + second)).canonicalFilePath());
}

// A name too long for the label even in the smallest font: cut in the middle, whole in the
// tool tip; after the generation the tool tip names the world file, which holds it whole.
void StationWindowTest::maze_model_name_too_long() {
    StationFixture f;
    Mydemo& w = f.start();
    MazeMake& d = *w.widget_mazemake;
    const QString name = "robochallenge-2026-national-final-round-three-maze-of-the-day";
    QFile::copy(f.path("mazes/maze5.ZLN"), f.path("mazes/" + name + ".ZLN"));
    w.model_action_mazemake->trigger();
    f.chosen_files.enqueue(f.path("mazes/" + name + ".ZLN"));
    d.btn_open->click();
    // The label's text is shortened, but it still fits on one line.
    QVERIFY2(d.label_path->text() != name + ".ZLN", qPrintable(d.label_path->text()));
    QVERIFY2(label_fit(*d.label_path).isEmpty(), qPrintable(label_fit(*d.label_path)));
    QCOMPARE(d.label_path->toolTip(), name + ".ZLN");
    d.btn_generate->click();
    // After the generation the tool tip switches from the maze name to the written world path.
    QVERIFY2(QFileInfo(d.label_path->toolTip()).fileName() == name + ".world",
             qPrintable(d.label_path->toolTip()));
    QVERIFY(QFile::exists(f.path("world/" + name + ".world")));
}

void StationWindowTest::maze_model_reopening_and_failures() {
    StationFixture f;
    Mydemo& w = f.start();
    MazeMake& d = *w.widget_mazemake;
    // Generates once to set the label, then reopens the dialog, and then makes two generations
    // fail: one with a file that is no maze and one with no world folder.
    w.model_action_mazemake->trigger();
    f.chosen_files.enqueue(f.path("mazes/maze5.ZLN"));
    d.btn_open->click();
    d.btn_generate->click();
    QCOMPARE(d.label_path->text(), QString("maze5制作成功"));

    // Reopening forgets the file but keeps the label.
    w.model_action_mazemake->trigger();
    QVERIFY(!d.btn_generate->isEnabled());
    QVERIFY(w.zln_filename_model.isEmpty());
    QCOMPARE(d.label_path->text(), QString("maze5制作成功"));

    // A file that is no maze: reported as a failure, nothing written.
    QByteArray too_long;
    // Seventeen identical rows of bars, which the maze reader must reject.
    for (int i = 0; i < 17; ++i) too_long += "|  |  |  |  |  |  |  |  |  |  |  |  |  |  |  |  |\n";
    f.write("mazes/bad.ZLN", too_long);
    f.chosen_files.enqueue(f.path("mazes/bad.ZLN"));
    d.btn_open->click();
    d.btn_generate->click();
    QCOMPARE(d.label_path->text(), QString("bad制作失败"));
    // A failure leaves no tool tip, because there is no written file to name.
    QCOMPARE(d.label_path->toolTip(), QString());  // no file was written
    QCOMPARE(f.info_boxes.size(), size_t(1));
    QCOMPARE(f.info_boxes[0].title, QString("迷宫模型搭建失败"));
    // The failure box quotes the full path of the rejected file.
    QVERIFY2(f.info_boxes[0].text.contains(f.path("mazes/bad.ZLN")),
             qPrintable(f.info_boxes[0].text));
    QVERIFY(!QFile::exists(f.path("world/bad.world")));

    // No world folder: a failure too.
    QDir(f.path("world")).removeRecursively();
    f.chosen_files.enqueue(f.path("mazes/maze5.ZLN"));
    d.btn_open->click();
    d.btn_generate->click();
    QCOMPARE(d.label_path->text(), QString("maze5制作失败"));
    QCOMPARE(f.info_boxes.size(), size_t(2));
}

// Checks the file choice, then that the spin boxes change nothing until OK, then what OK, 清除 and
// reopening do to the drawn picture and the labels.
void StationWindowTest::scoring_points_dialog() {
    StationFixture f;
    Mydemo& w = f.start();
    Scores& d = *w.widget_scores;
    w.set_action_score->trigger();
    QVERIFY(d.isVisible());
    QVERIFY(!d.btn_show->isEnabled());
    // A cancel (empty path) and a lower-case suffix are each rejected with the same info box.
    const QStringList rejected = {"", f.path("mazes/maze5.zln")};
    for (const QString& path : rejected) {
        f.chosen_files.enqueue(path);
        d.btn_select->click();
        QCOMPARE(f.info_boxes.back().title, QString("Info"));
        QCOMPARE(f.info_boxes.back().text, QString("请选择一个ZLN文件!!!"));
        QVERIFY(!d.btn_show->isEnabled());
    }
    f.chosen_files.enqueue(f.path("mazes/maze5.ZLN"));
    d.btn_select->click();
    QVERIFY(d.btn_show->isEnabled());
    // The two rejections made the two boxes; the accepted file adds none.
    QCOMPARE(f.info_boxes.size(), size_t(2));

    d.sbox_score1_x->setValue(3);
    d.sbox_score1_y->setValue(12);
    d.btn_show->click();  // boxes without OK change nothing: all four points at (0, 1)
    // windowImage returns the picture drawn in the window named "scorers".
    cv::Mat picture = picture::windowImage("scorers");
    QVERIFY(!picture.empty());
    // This pixel is the one drawn for (0, 1). The next one is the pixel that turns green once OK
    // applies (3, 12).
    QCOMPARE(picture.at<cv::Vec3b>(14 * 60 + 35, 35), cv::Vec3b(0, 255, 0));
    QVERIFY(picture.at<cv::Vec3b>(3 * 60 + 35, 3 * 60 + 35) != cv::Vec3b(0, 255, 0));
    // Before the first OK the label shows "(0,1)" without a space; after OK the labels use "(x,
    // y)".
    QCOMPARE(w.score_label_1->text(), QString("(0,1)"));

    d.btn_ok->click();
    QCOMPARE(w.score1, std::make_pair(3, 12));
    QCOMPARE(w.score_label_1->text(), QString("(3, 12)"));
    QCOMPARE(w.score_label_2->text(), QString("(0, 1)"));
    d.btn_show->click();
    picture = picture::windowImage("scorers");
    QCOMPARE(picture.at<cv::Vec3b>(3 * 60 + 35, 3 * 60 + 35), cv::Vec3b(0, 255, 0));

    // 清除 sets every x box to 0 and every y box to 1, but the station keeps the score points
    // applied by OK.
    d.btn_clear->click();
    for (QSpinBox* b : {d.sbox_score1_x, d.sbox_score2_x, d.sbox_score3_x, d.sbox_score4_x})
        QCOMPARE(b->value(), 0);
    for (QSpinBox* b : {d.sbox_score1_y, d.sbox_score2_y, d.sbox_score3_y, d.sbox_score4_y})
        QCOMPARE(b->value(), 1);
    QCOMPARE(w.score1, std::make_pair(3, 12));

    // Reopening forgets the maze file; a file that is no maze draws nothing new.
    w.set_action_score->trigger();
    QVERIFY(!d.btn_show->isEnabled());
    QVERIFY(w.zln_filename_score.isEmpty());
    w.menubar_set_scores_show();
    QCOMPARE(picture::windowImage("scorers").at<cv::Vec3b>(3 * 60 + 35, 3 * 60 + 35),
             cv::Vec3b(0, 255, 0));
    // Closing the main window also closes the picture window.
    w.close();
    QVERIFY(!picture::windowExists("scorers"));
}

void StationWindowTest::general_text_dialog() {
    StationFixture f;
    Mydemo& w = f.start();
    Common& d = *w.widget_common;
    struct Row {
        QAction* action;
        QString title, text;
        // A button counts as shown when it was not hidden explicitly; isHidden tests that flag
        // alone.
        QStringList buttons;  // texts of the shown buttons
    };
    // The document row comes again after the model row, which hides its third button, to show that
    // opening restores all three.
    const Row rows[] = {
        {w.down_action_doc, "资料下载", "Doc Download", {"下载一", "下载二", "下载三"}},
        {w.down_action_model, "模型下载", "Model Download", {"迷宫下载", "机器人下载"}},
        {w.down_action_doc, "资料下载", "Doc Download", {"下载一", "下载二", "下载三"}},
        {w.help_action_online, "在线文档", "在线文档", {}},
        {w.about_action_version, "Version Info", "version info", {}},
    };
    for (const Row& r : rows) {
        r.action->trigger();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), r.title);
        QCOMPARE(d.plainTextEdit->toPlainText(), r.text);
        QVERIFY(d.plainTextEdit->isReadOnly());
        QStringList shown;
        for (QPushButton* b : {d.btn1, d.btn2, d.btn3}) {
            if (!b->isHidden()) shown << b->text();
        }
        QCOMPARE(shown, r.buttons);
    }
    // A download button replaces the text, and the title stays the one set by the action that
    // opened the dialog.
    w.down_action_model->trigger();
    d.btn2->click();
    QCOMPARE(d.plainTextEdit->toPlainText(), QString("Coming soon 2!"));
    QCOMPARE(d.windowTitle(), QString("模型下载"));
    w.down_action_doc->trigger();
    d.btn1->click();
    QCOMPARE(d.plainTextEdit->toPlainText(), QString("Coming soon 1!"));
    d.btn3->click();
    QCOMPARE(d.plainTextEdit->toPlainText(), QString("Coming soon 3!"));
    // The about text has exactly two lines, a heading and a description, and the dialog shows no
    // buttons for it.
    w.about_action_ZLN->trigger();
    const QStringList about = d.plainTextEdit->toPlainText().split('\n');
    QCOMPARE(about.size(), 2);
    QVERIFY(about[0].contains("ZLN-LX") && about[0].contains("2.0"));
    QCOMPARE(about[1],
             QString("本系统部署了3D模型搭建、多传感器融合、智能算法验证等功能，支持左手算法、右手"
                     "算法、中心算法和洪水算法，可以轻松实现标准虚拟迷宫的搜索和最短路径的优化。"));
    QVERIFY(d.btn1->isHidden() && d.btn2->isHidden() && d.btn3->isHidden());
}

// The editor command receives a path with spaces as one argument. A cancel still runs it with an
// empty argument, and a second run is refused while the first is still going.
void StationWindowTest::file_menu_starts_editor() {
    StationFixture f;
    Mydemo& w = f.start();
    const QString file = f.path("my dir/a b.py");
    f.chosen_files.enqueue(file);
    w.file_action_openfile->trigger();
    QVERIFY2(
        w.process_code->waitForFinished(10000),
        qPrintable(w.process_code->program() + " did not end: " + w.process_code->errorString()));
    f.chosen_files.enqueue("");
    w.file_action_openfile->trigger();
    QVERIFY2(
        w.process_code->waitForFinished(10000),
        qPrintable(w.process_code->program() + " did not end: " + w.process_code->errorString()));
    f.chosen_directories.enqueue(f.path("my dir"));
    w.file_action_opendir->trigger();
    QVERIFY2(
        w.process_code->waitForFinished(10000),
        qPrintable(w.process_code->program() + " did not end: " + w.process_code->errorString()));
    // The log separates the command from its arguments with tabs, so "code\t" is a run with one
    // empty argument.
    QCOMPARE(f.log_lines(), QStringList({"code\t" + file, "code\t", "code\t" + f.path("my dir")}));

    // While the editor command runs, a second one does not start.
    qputenv("TESTBIN_CODE_SECONDS", "60");
    f.chosen_files.enqueue(file);
    w.file_action_openfile->trigger();
    QVERIFY2(
        w.process_code->waitForStarted(10000),
        qPrintable(w.process_code->program() + " did not start: " + w.process_code->errorString()));
    // The fourth log line shows that the long run has started.
    QTRY_COMPARE(f.log_lines().size(), 4);
    w.file_action_opendir->trigger();
    // The 300 ms wait gives a refused second start the time to log, had it started.
    QTest::qWait(300);
    QCOMPARE(f.log_lines().size(), 4);
    qunsetenv("TESTBIN_CODE_SECONDS");
}

void StationWindowTest::mode_switch() {
    StationFixture f;
    Mydemo& w = f.start();
    w.ui_enable_init(0);  // a simulation runs: the mode menu is usable
    QVERIFY(w.menu_9->isEnabled());
    QVERIFY(f.log_lines().isEmpty());  // the trigger of the disabled contest action did nothing
    // Counts clicks on the reset button, which a switch to contest mode makes.
    QSignalSpy resets(w.timer_btn_reset, &QPushButton::clicked);

    // Programs that merely name the contestant's files stay.
    QProcess* editor =
        f.start_process("python3", {"-c", "import time; time.sleep(120)", "code", "debug.py"});
    QProcess* viewer =
        f.start_process("python3", {"-c", "import time; time.sleep(120)", "contest.py"});
    // process_script runs the contest script, so the switch must stop it.
    w.process_script->start("python3", {"contest.py"});
    QVERIFY(f.wait_started("contest.py"));

    // Switching to debugging mode stops the contest script, starts "python3 debug.py" and sends
    // pkill with an anchored pattern. The pattern matches only python3, with an optional folder
    // and version suffix, followed by exactly contest.py.
    w.set_action_model_debug->trigger();
    QVERIFY(w.set_action_model_debug->isChecked() && !w.set_action_model_debug->isEnabled());
    QVERIFY(!w.set_action_model_contest->isChecked() && w.set_action_model_contest->isEnabled());
    QVERIFY(w.debug_tab_1->isEnabled() && w.debug_tab_2->isEnabled());
    for (QPushButton* b : contest_buttons(w)) QVERIFY(!b->isEnabled());
    QCOMPARE(w.process_script->state(), QProcess::NotRunning);
    QCOMPARE(w.process_debug->program(), QString("python3"));
    QCOMPARE(w.process_debug->arguments(), QStringList{"debug.py"});
    QVERIFY(f.wait_started("debug.py"));
    QCOMPARE(f.log_lines(),
             QStringList{"pkill\t-9\t-f\t^([^ ]*/)?python3(\\\\.[0-9]+)? contest\\\\.py$"});
    // Entering debugging mode does not reset.
    QCOMPARE(resets.count(), 0);

    // Back to contest mode: every "python3 debug.py" goes, the one started by hand too.
    QProcess* by_hand = f.start_process("python3", {"debug.py"});
    QVERIFY(f.wait_started("debug.py"));
    w.set_action_model_contest->trigger();
    QVERIFY(w.set_action_model_contest->isChecked() && !w.set_action_model_contest->isEnabled());
    QVERIFY(!w.debug_tab_1->isEnabled() && !w.debug_tab_2->isEnabled());
    for (QPushButton* b : contest_buttons(w)) QVERIFY(b->isEnabled());
    QCOMPARE(w.process_debug->state(), QProcess::NotRunning);
    QVERIFY2(by_hand->waitForFinished(10000),
             qPrintable(by_hand->program() + " did not end: " + by_hand->errorString()));
    // Entering contest mode clicks reset exactly once.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(f.log_lines().size(), 2);
    QCOMPARE(f.log_lines().at(1),
             QString("pkill\t-9\t-f\t^([^ ]*/)?python3(\\\\.[0-9]+)? debug\\\\.py$"));
    // The other programs survive, because their command lines do not match the anchored patterns.
    QCOMPARE(editor->state(), QProcess::Running);
    QCOMPARE(viewer->state(), QProcess::Running);

    // Idle again: in contest mode the trigger changes nothing.
    w.ui_enable_init(1);
    QCOMPARE(resets.count(), 1);
    QVERIFY(!w.menu_9->isEnabled());
    QCOMPARE(f.log_lines().size(), 2);

    // From debugging mode, the idle state switches to contest mode (and resets).
    w.ui_enable_init(0);
    w.set_action_model_debug->trigger();
    QVERIFY(f.wait_started("debug.py"));
    w.ui_enable_init(1);
    QVERIFY(w.set_action_model_contest->isChecked());
    QCOMPARE(w.process_debug->state(), QProcess::NotRunning);
    QCOMPARE(resets.count(), 2);
    QVERIFY(!w.timer_btn_reset->isEnabled());
}

// The verifier's file chooser and its box are the station's: the tests' hooks see them. (A
// chooser or box of its own would wait for the user: it is closed after 20 s, and said.)
void StationWindowTest::verifier_boxes_go_the_stations_way() {
    StationFixture f;
    Mydemo& w = f.start();
    w.tool_action_av->trigger();
    QStringList own_dialogs;
    // If a dialog opened outside the fixture's hooks, the modal click would wait for a user. The
    // watchdog records its class, closes it after 20 s and so lets the test end.
    QTimer watchdog;
    watchdog.setInterval(20000);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            own_dialogs << modal->metaObject()->className();
            modal->close();
        }
    });
    watchdog.start();
    f.chosen_files.enqueue(f.path("notes.txt"));
    // The click runs its file chooser and box synchronously. With the fixture's hooks it returns
    // at once.
    w.widget_verify->openbutton->click();
    watchdog.stop();
    QVERIFY2(own_dialogs.isEmpty(), qPrintable(own_dialogs.join(", ")));
    // The queued file was consumed, which shows that the station's chooser served the verifier.
    QVERIFY(f.chosen_files.isEmpty());
    QCOMPARE(f.info_boxes.size(), std::size_t(1));
    QCOMPARE(f.info_boxes[0].title, QStringLiteral("文件类型错误"));
    QCOMPARE(f.info_boxes[0].text, QStringLiteral("请选择一个.ZLN文件"));
}

// Every top-level window of the process is shown, and after the close none is: the dialogs,
// the verifier, a picture window, a box that does not wait, and windows that no list of the
// station's dialogs names (a widget and a bare window); hidden ones are closed too.
void StationWindowTest::close_closes_every_window() {
    // Opens every dialog, a picture window, a notice box, a plain widget, a bare QWindow and three
    // hidden self-deleting widgets. Exit must leave nothing visible and delete the hidden widgets.
    StationFixture f;
    Mydemo& w = f.start();
    w.model_action_robotchange->trigger();
    w.set_action_rule->trigger();
    w.set_action_score->trigger();
    w.down_action_doc->trigger();
    w.model_action_mazemake->trigger();
    w.tool_action_av->trigger();
    w.tool_action_av->trigger();
    w.widget_upload->show();
    for (QWidget* dialog : std::initializer_list<QWidget*>{
             w.widget_modelpath.get(), w.widget_timer_rules.get(), w.widget_scores.get(),
             w.widget_common.get(), w.widget_mazemake.get(), w.widget_verify.get(),
             w.widget_upload.get()})
        QVERIFY2(dialog->isVisible(), dialog->metaObject()->className());
    picture::imshow("scorers", cv::Mat(10, 10, CV_8UC3, cv::Scalar(0, 0, 0)));
    station::set_notice_box(nullptr);  // a real box
    QVERIFY(station::show_notice(&w, QStringLiteral("通知"), QStringLiteral("一个通知")));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other window"));
    other.show();
    QWindow bare;
    bare.show();
    // Hidden top-level windows of each kind that delete themselves on close: gone after it.
    QList<QPointer<QWidget>> hidden;
    for (const Qt::WindowType type : {Qt::Window, Qt::Dialog, Qt::Tool}) {
        auto* widget = new QWidget(nullptr, type);
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->show();
        widget->hide();
        hidden << widget;
    }
    QList<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) shown << top;
    // 11 counts the seven dialogs, the main window, the picture window, the notice box and the
    // other widget. The bare QWindow is no QWidget and is checked on its own.
    QVERIFY2(shown.size() >= 11, qPrintable(QString::number(shown.size())));
    QVERIFY(bare.isVisible());

    // Exit must close every top-level window, whether it is a widget or a bare QWindow.
    w.file_action_exit->trigger();
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(),
                 qPrintable(top->metaObject()->className() + QString(" ") + top->windowTitle()));
    for (QWindow* window : QGuiApplication::topLevelWindows())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName() + window->title()));
    QVERIFY(!picture::windowExists("scorers"));
    for (int i = 0; i < hidden.size(); ++i)
        QTRY_VERIFY2(hidden[i].isNull(), qPrintable(QString::number(i)));
    // The window was idle, so closing it kills nothing.
    QVERIFY(f.log_lines().isEmpty());  // idle: nothing killed
}

// Saves screenshots of the main window, the text dialog, the maze model dialog after two
// generations, and the whole screen, checking that the pictures hold the expected colours.
void StationWindowTest::screenshot() {
    StationFixture f;
    Mydemo& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.down_action_doc->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(w.widget_common.get()));
    const QString dir = qEnvironmentVariable("ARENA_ARTIFACTS_DIR", ".");
    // The score labels in the house blue; the start cell's walls, three of them, in red.
    const QImage shot = w.grab().toImage();
    QVERIFY(shot.save(dir + "/station_main_window.png"));
    QCOMPARE(shot.size(), w.size());
    // More than half of the label's area must be in that blue, and more than a fifth of the walls
    // label in red.
    QVERIFY(colour_share(shot, &w, w.Label_10, QColor(88, 144, 199)) > 0.5);
    QVERIFY(colour_share(shot, &w, w.mouse_label_walls, QColor(255, 0, 0)) > 0.2);
    const QImage text_dialog = w.widget_common->grab().toImage();
    QCOMPARE(text_dialog.size(), w.widget_common->size());
    // The dialog is blank if the colour of the corner pixel covers 99 % or more of it.
    QVERIFY(colour_share(text_dialog, w.widget_common.get(), w.widget_common.get(),
                         text_dialog.pixelColor(0, 0)) < 0.99);  // not blank
    QVERIFY(text_dialog.save(dir + "/station_general_text_dialog.png"));
    f.chosen_files.enqueue(f.path("mazes/maze5.ZLN"));
    w.model_action_mazemake->trigger();
    w.widget_mazemake->btn_open->click();
    w.widget_mazemake->btn_generate->click();
    // The second generation writes the second-generation file, so the screenshot shows the label
    // after it.
    w.widget_mazemake->btn_generate->click();
    QVERIFY(QTest::qWaitForWindowExposed(w.widget_mazemake.get()));
    QVERIFY(w.widget_mazemake->grab().save(dir + "/station_maze_model_dialog.png"));
    QScreen* screen = w.screen();
    // grabWindow(0) grabs the whole screen, and the image must match the screen's size.
    const QImage whole = screen->grabWindow(0).toImage();
    QCOMPARE(whole.size(), screen->size());
    QVERIFY(whole.save(dir + "/station_screen.png"));
}

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(StationWindowTest)
#include "station_window_test.moc"
