// What the project ships agrees with the code. The levels are one list: the model-paths
// dialog's items, the default config.ini, the world files under world/, world/levels.txt and
// the .gitignore that keeps those files. The control panel's boxes start at the values of the
// default config.ini.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

#include "forms/console_window.h"
#include "forms/paths_form.h"
#include "settings/levels.h"
#include "settings/settings.h"

namespace {

// The source tree comes from ARENA_SOURCE_DIR. If the variable is unset, "config.ini" becomes
// "/config.ini".
QString source_path(const QString& relative) {
    return qEnvironmentVariable("ARENA_SOURCE_DIR") + "/" + relative;
}

// An unreadable file yields one marker line naming it, so the comparison that uses it fails and
// shows which file. A file ending in '\n' gives a trailing empty element.
QStringList lines_of(const QString& relative) {
    QFile file(source_path(relative));
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<cannot read %1>").arg(relative)};
    return QString::fromUtf8(file.readAll()).split('\n');
}

// The level list from settings::levels is the reference that every check below compares against,
// in order.
QStringList level_list() {
    QStringList levels;
    for (const char* level : settings::levels) levels << QString::fromLatin1(level);
    return levels;
}

}  // namespace

// Each private slot runs as one test under QTEST_MAIN. The .moc include at the end is needed
// because this Q_OBJECT class is declared in the .cpp file.
class ShippedSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void model_paths_dialog_offers_the_levels();
    void default_settings_name_each_level_and_its_world();
    void each_level_has_its_world_file_kept_by_git();
    void world_list_builds_the_levels();
    void control_boxes_start_at_the_default_values();
};

// The combo box items must equal the level list in count, order and spelling.
void ShippedSettingsTest::model_paths_dialog_offers_the_levels() {
    QWidget window;
    form_paths::Ui_Form form;
    form.setupUi(&window);
    QStringList items;
    for (int i = 0; i < form.cbbox_kind->count(); ++i) items << form.cbbox_kind->itemText(i);
    QCOMPARE(items, level_list());
}

// keys() returns lower-cased keys, so the level names must be lower-case for these comparisons to
// pass. Both [maze] and [robot] must list the levels in the same order.
void ShippedSettingsTest::default_settings_name_each_level_and_its_world() {
    settings::Settings config;
    config.read_file(source_path("config.ini"));
    QCOMPARE(config.keys("maze"), level_list());
    QCOMPARE(config.keys("robot"), level_list());
    for (const QString& level : level_list())
        QCOMPARE(config.get("maze", level), "world/" + level + ".world");
}

// Each level needs an existing world file. .gitignore must ignore all world files and re-include
// exactly the levels, in list order.
void ShippedSettingsTest::each_level_has_its_world_file_kept_by_git() {
    for (const QString& level : level_list())
        QVERIFY2(QFileInfo(source_path("world/" + level + ".world")).isFile(), qPrintable(level));
    // Every world file is ignored but those of the levels, which the list below keeps.
    const QStringList ignore = lines_of(".gitignore");
    QVERIFY(ignore.contains("/world/*.world"));
    QStringList kept;
    // The whole line must match, so a trailing blank or "\r" in .gitignore hides that entry.
    const QRegularExpression keep(QStringLiteral(R"(^!/world/(.+)\.world$)"));
    for (const QString& line : ignore)
        if (const auto m = keep.match(line); m.hasMatch()) kept << m.captured(1);
    QCOMPARE(kept, level_list());
}

void ShippedSettingsTest::world_list_builds_the_levels() {
    QStringList listed;
    for (const QString& line : lines_of("world/levels.txt")) {
        // The first whitespace-separated word is the level. An indented line gives an empty first
        // field and is skipped, as are lines starting with '#'.
        const QString level = line.section(QRegularExpression("\\s+"), 0, 0);
        if (!level.isEmpty() && !level.startsWith('#')) listed << level;
    }
    QCOMPARE(listed, level_list());
}

// Each box's starting value must equal the number stored under its key in [threshold]. kp comes
// from an integer spin box and is converted to double for the comparison.
void ShippedSettingsTest::control_boxes_start_at_the_default_values() {
    settings::Settings config;
    config.read_file(source_path("config.ini"));
    QMainWindow window;
    Ui_ConsoleWindow form;
    form.setupUi(&window);
    const struct {
        const char* key;
        double form_value;
    } boxes[] = {{"threshold_l", form.control_junior_sbox_threshold_l->value()},
                 {"threshold_lf", form.control_junior_sbox_threshold_lf->value()},
                 {"threshold_f", form.control_junior_sbox_threshold_f->value()},
                 {"threshold_rf", form.control_junior_sbox_threshold_rf->value()},
                 {"threshold_r", form.control_junior_sbox_threshold_r->value()},
                 {"blocksize", form.control_junior_sbox_blocksize->value()},
                 {"speed_x", form.control_junior_sbox_speed_x->value()},
                 {"kp", double(form.control_junior_sbox_kp->value())},
                 {"speed_z", form.control_senior_sbox_speed_z->value()}};
    for (const auto& box : boxes) {
        bool number = false;
        const double saved = config.get("threshold", box.key).toDouble(&number);
        // number stays false when the stored text is not a number. The key name becomes the
        // failure message.
        QVERIFY2(number && saved == box.form_value, box.key);
    }
}

QTEST_MAIN(ShippedSettingsTest)
#include "shipped_settings_test.moc"
