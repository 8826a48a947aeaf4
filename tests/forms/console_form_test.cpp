// The main window form: widget tree, values, texts, order and wiring.
#include <QAction>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <type_traits>

#include "form_checks.h"
#include "forms/console_window.h"
#include "window/form_fonts.h"

using P = QVariantMap;
using L = QVariantList;

namespace {

// Each test builds a fresh window with setupUi. The pointers in ui refer to children that the
// window owns.
struct Console {
    QMainWindow window;
    Ui_ConsoleWindow ui;
    Console() { ui.setupUi(&window); }
};

// The row tag and the "name" column are the same string. Each _data function must declare exactly
// the columns name, cls and props, in that order.
void row(const char* name, const char* cls, const P& props) {
    QTest::newRow(name) << QString(name) << QString(cls) << props;
}

// Enum values are kept as plain ints, so the property maps hold them as int variants.
const int NoFocus = Qt::NoFocus;
const int Center = int(Qt::AlignCenter);
const int Box = QFrame::Box;
const int Pref = QSizePolicy::Preferred, Min = QSizePolicy::Minimum, Fixed = QSizePolicy::Fixed;
// Several combo boxes, labels and buttons share this style sheet. Label_5 uses a variant with a
// trailing ";\n" and spells it out separately.
const char* const kBlue = "background:rgb(88, 144, 199)";
const char* const kRedEnabled = "QPushButton:enabled {background:red;}";

// This is the rich-text tool tip expected verbatim on arena_sbox_Y.
const char* const kYawTip =
    "<html><head/><body><p>在仿真中的偏航角，yaw，注意这里是原始数据，波形图中是修正后的数据 "
    "(+<span style=\" font-family:'Microsoft Yahei','微软雅黑','arial','宋体','sans-serif'; "
    "font-size:16px; color:#333333; background-color:#ffffff;\">π)</span></p><p "
    "align=\"center\">up: <span style=\" font-family:'Microsoft "
    "Yahei','微软雅黑','arial','宋体','sans-serif'; font-size:16px; color:#333333; "
    "background-color:#ffffff;\">π/2</span></p><p align=\"center\"><span style=\" "
    "font-family:'Microsoft Yahei','微软雅黑','arial','宋体','sans-serif'; font-size:16px; "
    "color:#333333; background-color:#ffffff;\">left1: π</span><span style=\" "
    "color:#ffffff;\">__________________</span>right: 0.0</p><p align=\"center\"><span "
    "style=\" font-family:'Microsoft Yahei','微软雅黑','arial','宋体','sans-serif'; "
    "font-size:16px; color:#333333; background-color:#ffffff;\">left2: -π</span><span style=\" "
    "font-family:'Microsoft Yahei','微软雅黑','arial','宋体','sans-serif'; font-size:16px; "
    "color:#ffffff; background-color:#ffffff;\">_____________________</span></p><p "
    "align=\"center\">bottom: -<span style=\" font-family:'Microsoft "
    "Yahei','微软雅黑','arial','宋体','sans-serif'; font-size:16px; color:#333333; "
    "background-color:#ffffff;\">π/2</span></p></body></html>";

}  // namespace

// Each x_data slot feeds the slot x. layouts and menus have no checking code of their own and
// reuse widgets() over their own tables.
class TestConsoleForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    void widgets();
    void layouts_data();
    void layouts();
    void menus_data();
    void menus();
    void window_frame();
    void kept_object_name();
    void members_are_the_named_objects();
    void texts_go_through_main_window_context();
    void retranslate_keeps_selections();
    void focus_follows_creation_order();
    void spin_boxes_step_within_their_ranges_data();
    void spin_boxes_step_within_their_ranges();
    void mode_and_language_entries_are_not_grouped();
    void connects_no_handler();
    void connects_slots_by_name_last();
    void cell_log_font_is_monospace();
    void station_window_derives_from_form();
};

// Each row names one object, its expected class and the properties that form_checks::check_object
// compares. Keys such as "parent", "children", "hpolicy", "font.sets" and "ownFont" are
// interpreted by that checker.
void TestConsoleForm::widgets_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<P>("props");
    // Window frame and fixed widgets.
    row("centralwidget", "QWidget",
        {{"parent", "MainWindow"},
         {"children",
          QStringList{"control_btn_save", "horizontalLayoutWidget", "label_maze", "label_logo",
                      "control_btn_upload", "groupbox1", "tabWidget", "groupBox", "groupBox_2"}}});
    row("control_btn_save", "QPushButton",
        {{"geometry", QRect(450, 910, 111, 41)},
         {"focusPolicy", NoFocus},
         {"text", "保存数据"},
         {"toolTip", "必须是被执行过的数据，才会被保存。"},
         {"styleSheet", ""}});
    row("horizontalLayoutWidget", "QWidget",
        {{"geometry", QRect(327, 10, 301, 61)}, {"parent", "centralwidget"}});
    // An empty QComboBox has no current item, so it reports index -1 and empty text.
    row("arena_cbbox", "QComboBox",
        {{"hpolicy", Pref},
         {"vpolicy", Pref},
         {"font.pointSize", 16},
         {"font.sets", QStringList{"pointSize"}},
         {"focusPolicy", NoFocus},
         {"styleSheet", kBlue},
         {"count", 0},
         {"currentIndex", -1},
         {"currentText", ""}});
    // The embedded-launch radio button starts checked.
    row("arena_rbtn", "QRadioButton",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"focusPolicy", NoFocus},
         {"checked", true},
         {"text", "嵌入启动"},
         {"ownFont", false}});
    row("arena_btn", "QPushButton",
        {{"hpolicy", Pref},
         {"vpolicy", Pref},
         {"font.pointSize", 14},
         {"focusPolicy", NoFocus},
         {"text", "启动仿真"},
         {"toolTip", ""}});
    // The maze and logo labels have empty text and scale their contents to fit.
    row("label_maze", "QLabel",
        {{"geometry", QRect(10, 10, 301, 61)}, {"scaledContents", true}, {"text", ""}});
    row("label_logo", "QLabel",
        {{"geometry", QRect(20, 880, 211, 101)}, {"scaledContents", true}, {"text", ""}});
    row("control_btn_upload", "QPushButton",
        {{"geometry", QRect(330, 910, 111, 41)},
         {"focusPolicy", NoFocus},
         {"text", "上传"},
         {"toolTip", ""}});
    // Data display group.
    row("groupbox1", "QGroupBox",
        {{"geometry", QRect(10, 70, 621, 501)},
         {"font.pointSize", 12},
         {"font.sets", QStringList{"pointSize"}},
         {"flat", true},
         {"title", "数据显示"},
         {"children", QStringList{"mouse_label_walls",
                                  "label_12",
                                  "mouse_plaintext_walls",
                                  "label_7",
                                  "label_4",
                                  "mouse_label_lv",
                                  "label_3",
                                  "mouse_label_rv",
                                  "plotview",
                                  "plot_cbox_l",
                                  "plot_cbox_lf",
                                  "plot_cbox_f",
                                  "plot_cbox_rf",
                                  "plot_cbox_r",
                                  "plot_cbox_yaw",
                                  "Label_10",
                                  "Label_5",
                                  "timer_label_touch",
                                  "timer_label_runtime",
                                  "Label_6",
                                  "timer_label_mazetime",
                                  "timer_label_totaltime",
                                  "timer_label_currentscore",
                                  "timer_btn_touch",
                                  "Label_12",
                                  "timer_btn_save",
                                  "timer_btn_stop",
                                  "Label_11",
                                  "timer_label_bestscore",
                                  "timer_btn_start",
                                  "timer_btn_reset"}}});
    // The top border is white and the other three are red, each 20px. This matches the lineWidth
    // of 20.
    row("mouse_label_walls", "QLabel",
        {{"styleSheet",
          "border-top:20px solid white;\nborder-right:20px solid red;\nborder-bottom:20px solid "
          "red;\nborder-left:20px solid red"},
         {"frameShape", Box},
         {"lineWidth", 20},
         {"scaledContents", true},
         {"alignment", Center},
         {"text", ""}});
    row("label_12", "QLabel",
        {{"text", "坐标   |   墙壁"},
         {"alignment", int(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter)}});
    // The cell log is read-only but mouse-selectable. Its 10-point "Ubuntu Mono" family is what
    // cell_log_font_is_monospace resolves.
    row("mouse_plaintext_walls", "QPlainTextEdit",
        {{"font.families", QStringList{"Ubuntu Mono"}},
         {"font.pointSize", 10},
         {"font.sets", QStringList{"families", "pointSize"}},
         {"readOnly", true},
         {"textInteractionFlags", int(Qt::TextSelectableByMouse)},
         {"plainText", "( 0, 0), 0001"}});
    row("label_7", "QLabel", {{"text", "速度"}, {"toolTip", ""}});
    row("label_4", "QLabel", {{"text", "line:"}});
    row("mouse_label_lv", "QLabel", {{"text", "0.20"}, {"toolTip", "单位m/s"}});
    row("label_3", "QLabel", {{"text", "angle:"}});
    row("mouse_label_rv", "QLabel", {{"text", "0.20"}, {"toolTip", "单位m/s"}});
    row("plotview", "QCustomPlot", {{"parent", "groupbox1"}});
    // Each pair is a curve check box and its text. All six start checked and never take focus.
    const char* const boxes[][2] = {{"plot_cbox_l", "L"}, {"plot_cbox_lf", "LF"},
                                    {"plot_cbox_f", "F"}, {"plot_cbox_rf", "RF"},
                                    {"plot_cbox_r", "R"}, {"plot_cbox_yaw", "Yaw"}};
    for (const auto& b : boxes)
        row(b[0], "QCheckBox", {{"focusPolicy", NoFocus}, {"checked", true}, {"text", b[1]}});
    // Timer grid: header labels, value labels, contest buttons.
    const char* const headers[][3] = {{"Label_5", "总时间 S", "background:rgb(88, 144, 199);\n"},
                                      {"Label_6", "迷宫时间", kBlue},
                                      {"Label_11", "运行时间", kBlue},
                                      {"Label_10", "本次成绩", kBlue},
                                      {"Label_12", "最优成绩", kBlue}};
    // The header labels in this loop are distinct objects from the lowercase label_5 and label_12
    // further down, because object names are case-sensitive.
    for (const auto& h : headers)
        row(h[0], "QLabel",
            {{"font.pointSize", 12},
             {"styleSheet", h[2]},
             {"alignment", Center},
             {"text", h[1]},
             {"frameShape", int(QFrame::NoFrame)}});
    // Time and score labels start at "0.000", and the touch counter starts at "0".
    const char* const values[][2] = {
        {"timer_label_totaltime", "0.000"}, {"timer_label_mazetime", "0.000"},
        {"timer_label_runtime", "0.000"},   {"timer_label_currentscore", "0.000"},
        {"timer_label_bestscore", "0.000"}, {"timer_label_touch", "0"}};
    for (const auto& v : values)
        row(v[0], "QLabel",
            {{"font.pointSize", 12},
             {"frameShape", Box},
             {"alignment", Center},
             {"text", v[1]},
             {"styleSheet", ""}});
    // Touch, stop and start carry the red enabled style. Save and reset have no style of their
    // own.
    const char* const buttons[][3] = {{"timer_btn_touch", "碰触", kRedEnabled},
                                      {"timer_btn_save", "保存", ""},
                                      {"timer_btn_stop", "停止", kRedEnabled},
                                      {"timer_btn_reset", "重置", ""},
                                      {"timer_btn_start", "启动", kRedEnabled}};
    for (const auto& b : buttons)
        row(b[0], "QPushButton",
            {{"hpolicy", Pref},
             {"vpolicy", Pref},
             {"font.pointSize", 14},
             {"font.sets", QStringList{"pointSize"}},
             {"focusPolicy", NoFocus},
             {"styleSheet", b[2]},
             {"text", b[1]},
             {"enabled", true},
             {"toolTip", ""}});
    // Junior debug page.
    row("tabWidget", "QTabWidget",
        {{"geometry", QRect(10, 710, 621, 191)},
         {"currentIndex", 0},
         {"items", QStringList{"debug_tab_1=初级程序调试", "debug_tab_2=高级程序调试"}}});
    row("debug_tab_1", "QWidget", {{"enabled", true}});
    const char* const captions[][2] = {{"label_21", "坐标标定："},
                                       {"label_22", "直行标定："},
                                       {"label_9", "传感器标定："},
                                       {"label_29", ""}};
    for (const auto& c : captions)
        row(c[0], "QLabel",
            {{"hpolicy", Pref}, {"vpolicy", Pref}, {"text", c[1]}, {"parent", "debug_tab_1"}});
    // This is a local row type for the five junior threshold boxes.
    struct Threshold {
        const char* name;
        double maximum, value;
        const char* tip;
    };
    // Only the front threshold reaches 1.0, and the other four stop at 0.2. All five step by 0.005
    // and show 3 decimals.
    const Threshold thresholds[] = {
        {"control_junior_sbox_threshold_l", 0.2, 0.085, "正左方向距离，单位m"},
        {"control_junior_sbox_threshold_lf", 0.2, 0.12, "左斜方向距离，单位m"},
        {"control_junior_sbox_threshold_f", 1.0, 0.075, "正前方距离，单位m"},
        {"control_junior_sbox_threshold_rf", 0.2, 0.12, "右斜方向距离，单位m"},
        {"control_junior_sbox_threshold_r", 0.2, 0.085, "正右方向距离，单位m"}};
    for (const auto& t : thresholds)
        row(t.name, "QDoubleSpinBox",
            {{"hpolicy", Min},
             {"vpolicy", Min},
             {"decimals", 3},
             {"minimum", 0.0},
             {"maximum", t.maximum},
             {"singleStep", 0.005},
             {"value", t.value},
             {"toolTip", t.tip},
             {"wrapping", false},
             {"prefix", ""},
             {"suffix", ""},
             {"stepType", int(QAbstractSpinBox::DefaultStepType)}});
    // The straight-run cell count offers 1, 2, 3, 5 or 7, with the first entry selected.
    row("control_junior_cbbox_squares", "QComboBox",
        {{"hpolicy", Pref},
         {"vpolicy", Min},
         {"items", QStringList{"1", "2", "3", "5", "7"}},
         {"currentIndex", 0},
         {"currentText", "1"},
         {"toolTip", "直行的单元格数量"}});
    // The cell size runs from 0.1 to 0.2 in steps of 0.001 and starts at 0.175.
    row("control_junior_sbox_blocksize", "QDoubleSpinBox",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"decimals", 3},
         {"minimum", 0.1},
         {"maximum", 0.2},
         {"singleStep", 0.001},
         {"value", 0.175},
         {"toolTip", "单元格大小，单位m"}});
    // Two decimals make the starting value 0.1 display as "0.10".
    row("control_junior_sbox_speed_x", "QDoubleSpinBox",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"decimals", 2},
         {"minimum", 0.0},
         {"maximum", 0.6},
         {"singleStep", 0.05},
         {"value", 0.1},
         {"text", "0.10"},
         {"prefix", ""},
         {"suffix", ""},
         {"stepType", int(QAbstractSpinBox::DefaultStepType)},
         {"toolTip", "直行的速度，单位m/s"}});
    // The gain is an integer QSpinBox from 0 to 20, starting at 10.
    row("control_junior_sbox_kp", "QSpinBox",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"minimum", 0},
         {"maximum", 20},
         {"singleStep", 1},
         {"value", 10},
         {"toolTip", "直行时校正系数，kp"}});
    row("control_junior_btn_run", "QPushButton",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"focusPolicy", NoFocus},
         {"text", "执行"},
         {"toolTip", "使用自定义数值进行调试"}});
    row("control_junior_btn_reset", "QPushButton",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"focusPolicy", NoFocus},
         {"text", "重置"},
         {"toolTip", "重置数值"}});
    // Senior debug page.
    row("debug_tab_2", "QWidget", {{"enabled", true}});
    // Index 2, "后", is the starting direction. retranslate_keeps_selections relies on this row.
    row("control_senior_cbbox_dir", "QComboBox",
        {{"hpolicy", Pref},
         {"vpolicy", Min},
         {"items", QStringList{"前", "右", "后", "左"}},
         {"currentIndex", 2},
         {"currentText", "后"},
         {"parent", "debug_tab_2"}});
    row("control_senior_cbbox_rotate", "QComboBox",
        {{"hpolicy", Pref},
         {"vpolicy", Min},
         {"items", QStringList{"右转90", "后转180", "左转90"}},
         {"currentIndex", 0}});
    // The button text comes from the name's suffix: "...adjust" gives "校准" and "...run" gives
    // "执行". Unlike most buttons these two take StrongFocus, so they appear in the senior focus
    // order.
    for (const char* name : {"control_senior_btn_adjust", "control_senior_btn_run"})
        row(name, "QPushButton",
            {{"hpolicy", Min},
             {"vpolicy", Min},
             {"styleSheet", kBlue},
             {"text", QString(name).endsWith("adjust") ? "校准" : "执行"},
             {"focusPolicy", int(Qt::StrongFocus)}});
    row("control_senior_sbox_speed_z", "QDoubleSpinBox",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"decimals", 2},
         {"minimum", 0.0},
         {"maximum", 0.6},
         {"singleStep", 0.01},
         {"value", 0.2},
         {"text", "0.20"},
         {"prefix", ""},
         {"suffix", ""},
         {"stepType", int(QAbstractSpinBox::DefaultStepType)}});
    row("dirspeedlabel3", "QLabel", {{"text", "速度"}});
    row("label_5", "QLabel", {{"text", "方向校准："}});
    row("label_6", "QLabel", {{"text", "转弯验证："}});
    // The dial covers 0 to 99 and wraps around. Only its appearance is inverted, not its controls.
    row("control_senior_dial", "QDial",
        {{"ownFont", false},
         {"hpolicy", Pref},
         {"vpolicy", Pref},
         {"styleSheet", "background:rgb(255, 0, 0)"},
         {"minimum", 0},
         {"maximum", 99},
         {"singleStep", 1},
         {"pageStep", 1},
         {"value", 0},
         {"invertedAppearance", true},
         {"invertedControls", false},
         {"wrapping", true},
         {"notchesVisible", true}});
    // Simulation control and scoring-point groups.
    row("groupBox", "QGroupBox",
        {{"geometry", QRect(10, 570, 401, 131)}, {"title", "仿真控制"}, {"ownFont", false}});
    row("groupBox_2", "QGroupBox", {{"geometry", QRect(420, 570, 211, 131)}, {"title", "得分点"}});
    // The coordinate named in the tool tip is the last character of the object name. For example,
    // arena_sbox_x gives "x", which fills the %1 placeholder.
    for (const char* name : {"arena_sbox_x", "arena_sbox_y"})
        row(name, "QDoubleSpinBox",
            {{"hpolicy", Min},
             {"vpolicy", Min},
             {"decimals", 2},
             {"minimum", -1.5},
             {"maximum", 1.5},
             {"singleStep", 0.01},
             {"value", -1.35},
             {"text", "-1.35"},
             {"wrapping", false},
             {"parent", "groupBox"},
             {"toolTip", QString("在仿真中的%1坐标，非迷宫坐标，取值范围-1.35～1.35")
                             .arg(QString(name).right(1))}});
    // arena_sbox_Y (capital Y) is the yaw box and is separate from arena_sbox_y. It holds ±3.1416
    // with four decimals and a whole-unit step.
    row("arena_sbox_Y", "QDoubleSpinBox",
        {{"hpolicy", Min},
         {"vpolicy", Min},
         {"decimals", 4},
         {"minimum", -3.1416},
         {"maximum", 3.1416},
         {"singleStep", 1.0},
         {"value", 1.5708},
         {"text", "1.5708"},
         {"toolTip", kYawTip}});
    // Columns are name, text, tool tip and style sheet. Only the background-cleanup button gets
    // the red enabled style.
    const char* const sim_buttons[][4] = {
        {"arena_btn_reset_position", "重设机器人", "重设机器人的位置和朝向", ""},
        {"arena_btn_reset_gazebo", "复位机器人", "复位迷宫机器人，回到起点", ""},
        {"arena_btn_reset_bg", "清理后台进程", "清理后台进程，等效于重启软件，慎用", kRedEnabled}};
    for (const auto& b : sim_buttons)
        row(b[0], "QPushButton",
            {{"hpolicy", Min},
             {"vpolicy", Min},
             {"focusPolicy", NoFocus},
             {"text", b[1]},
             {"toolTip", b[2]},
             {"styleSheet", b[3]}});
    // All four score labels are boxed, centred and start as "(0,1)".
    for (const char* name : {"score_label_1", "score_label_2", "score_label_3", "score_label_4"})
        row(name, "QLabel",
            {{"frameShape", Box},
             {"alignment", Center},
             {"text", "(0,1)"},
             {"styleSheet", ""},
             {"parent", "groupBox_2"}});
}

// Each data row gets its own window. Every mismatch the checker finds is joined into one failure
// message, so a single run shows all the differences for that object.
void TestConsoleForm::widgets() {
    QFETCH(QString, name);
    QFETCH(QString, cls);
    QFETCH(P, props);
    Console c;
    const QStringList errors = form_checks::check_object(&c.window, name, cls, props);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
}

// A layout either names its widget with a "widget:" prefix or names the layout that holds it,
// which in turn lists it in its layoutItems.
void TestConsoleForm::layouts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<P>("props");
    // m0 and m6 are the left, top, right and bottom margins used by several rows.
    const L m0{0, 0, 0, 0}, m6{6, 6, 6, 6};
    row("horizontalLayout", "QHBoxLayout",
        {{"owner", "widget:horizontalLayoutWidget"},
         {"margins", m0},
         {"spacing", 2},
         {"layoutItems", QStringList{"arena_cbbox", "arena_rbtn", "arena_btn"}},
         {"stretch", L{5, 4, 5}}});
    row("horizontalLayout_4", "QHBoxLayout",
        {{"owner", "widget:groupbox1"},
         {"layoutItems", QStringList{"verticalLayout_7", "gridLayout_6"}},
         {"stretch", L{5, 2}}});
    row("verticalLayout_7", "QVBoxLayout",
        {{"owner", "horizontalLayout_4"},
         {"margins", m6},
         {"layoutItems", QStringList{"horizontalLayout_5", "plotview", "horizontalLayout_6"}},
         {"stretch", L{13, 14, 1}}});
    row("horizontalLayout_5", "QHBoxLayout",
        {{"owner", "verticalLayout_7"},
         {"layoutItems", QStringList{"mouse_label_walls", "verticalLayout_8", "verticalLayout_12"}},
         {"stretch", L{3, 2, 1}}});
    row("verticalLayout_8", "QVBoxLayout",
        {{"owner", "horizontalLayout_5"},
         {"margins", m6},
         {"layoutItems", QStringList{"label_12", "mouse_plaintext_walls"}},
         {"stretch", L{0, 0}}});
    row("verticalLayout_12", "QVBoxLayout",
        {{"owner", "horizontalLayout_5"},
         {"margins", m6},
         {"layoutItems",
          QStringList{"label_7", "label_4", "mouse_label_lv", "label_3", "mouse_label_rv"}}});
    row("horizontalLayout_6", "QHBoxLayout",
        {{"owner", "verticalLayout_7"},
         {"layoutItems", QStringList{"plot_cbox_l", "plot_cbox_lf", "plot_cbox_f", "plot_cbox_rf",
                                     "plot_cbox_r", "plot_cbox_yaw"}},
         {"stretch", L{0, 0, 0, 0, 0, 0}}});
    // Header labels sit in column 0 of rows 0–4, each beside its value in column 1. For example,
    // Label_5@0,0 pairs with timer_label_totaltime@0,1. Buttons fill rows 5–7. The list follows
    // the order of groupbox1's children, not the grid position.
    row("gridLayout_6", "QGridLayout",
        {{"owner", "horizontalLayout_4"},
         {"margins", m6},
         {"rowCount", 8},
         {"columnCount", 2},
         {"rowStretch", L{1, 1, 1, 1, 1, 1, 1, 1}},
         {"columnStretch", L{1, 1}},
         {"layoutItems",
          QStringList{"Label_10@3,0,1,1", "Label_5@0,0,1,1", "timer_label_touch@5,1,1,1",
                      "timer_label_runtime@2,1,1,1", "Label_6@1,0,1,1",
                      "timer_label_mazetime@1,1,1,1", "timer_label_totaltime@0,1,1,1",
                      "timer_label_currentscore@3,1,1,1", "timer_btn_touch@5,0,1,1",
                      "Label_12@4,0,1,1", "timer_btn_save@6,0,1,1", "timer_btn_stop@6,1,1,1",
                      "Label_11@2,0,1,1", "timer_label_bestscore@4,1,1,1",
                      "timer_btn_start@7,1,1,1", "timer_btn_reset@7,0,1,1"}}});
    row("verticalLayout", "QVBoxLayout",
        {{"owner", "widget:debug_tab_1"}, {"layoutItems", QStringList{"gridLayout_2"}}});
    // Row 0 holds the sensor caption and the thresholds in columns 1–5, in the order l, lf, f, rf,
    // r. Rows 1 and 2 hold the cell and speed settings, with the run and reset buttons in column
    // 5.
    row("gridLayout_2", "QGridLayout",
        {{"owner", "verticalLayout"},
         {"rowCount", 3},
         {"columnCount", 6},
         {"layoutItems",
          QStringList{
              "label_21@1,0,1,1", "label_22@2,0,1,1", "control_junior_sbox_threshold_l@0,1,1,1",
              "label_9@0,0,1,1", "control_junior_sbox_threshold_r@0,5,1,1",
              "control_junior_sbox_threshold_f@0,3,1,1", "control_junior_sbox_threshold_rf@0,4,1,1",
              "label_29@1,3,1,1", "control_junior_sbox_threshold_lf@0,2,1,1",
              "control_junior_cbbox_squares@1,1,1,1", "control_junior_sbox_blocksize@1,2,1,1",
              "control_junior_sbox_speed_x@2,1,1,1", "control_junior_sbox_kp@2,2,1,1",
              "control_junior_btn_run@1,5,1,1", "control_junior_btn_reset@2,5,1,1"}}});
    row("horizontalLayout_2", "QHBoxLayout",
        {{"owner", "widget:debug_tab_2"}, {"layoutItems", QStringList{"horizontalLayout_3"}}});
    row("horizontalLayout_3", "QHBoxLayout",
        {{"owner", "horizontalLayout_2"},
         {"layoutItems", QStringList{"gridLayout_4", "control_senior_dial"}},
         {"stretch", L{0, 1}}});
    row("gridLayout_4", "QGridLayout",
        {{"owner", "horizontalLayout_3"},
         {"rowCount", 3},
         {"columnCount", 3},
         {"rowStretch", L{0, 0, 0}},
         {"columnStretch", L{0, 0, 0}},
         {"layoutItems",
          QStringList{"control_senior_cbbox_dir@1,1,1,1", "control_senior_btn_adjust@1,2,1,1",
                      "control_senior_sbox_speed_z@0,2,1,1", "control_senior_btn_run@2,2,1,1",
                      "dirspeedlabel3@0,1,1,1", "control_senior_cbbox_rotate@2,1,1,1",
                      "label_5@0,0,1,1", "label_6@2,0,1,1"}}});
    row("verticalLayout_3", "QVBoxLayout",
        {{"owner", "widget:groupBox"},
         {"margins", m6},
         {"layoutItems", QStringList{"gridLayout_3"}}});
    // arena_btn_reset_bg@0,0,1,2 is the only entry in these grids whose last number is 2. It takes
    // row 0 from column 0 across two columns.
    row("gridLayout_3", "QGridLayout",
        {{"owner", "verticalLayout_3"},
         {"margins", m6},
         {"rowCount", 2},
         {"columnCount", 4},
         {"layoutItems",
          QStringList{"arena_sbox_x@1,0,1,1", "arena_sbox_Y@1,2,1,1",
                      "arena_btn_reset_position@1,3,1,1", "arena_sbox_y@1,1,1,1",
                      "arena_btn_reset_gazebo@0,3,1,1", "arena_btn_reset_bg@0,0,1,2"}}});
    row("verticalLayout_11", "QVBoxLayout",
        {{"owner", "widget:groupBox_2"},
         {"margins", m6},
         {"layoutItems", QStringList{"gridLayout_7"}}});
    // The score labels form a 2×2 grid, with label 3 at row 1, column 0 and label 4 at row 1,
    // column 1.
    row("gridLayout_7", "QGridLayout",
        {{"owner", "verticalLayout_11"},
         {"margins", m6},
         {"spacing", 6},
         {"layoutItems", QStringList{"score_label_1@0,0,1,1", "score_label_2@0,1,1,1",
                                     "score_label_4@1,1,1,1", "score_label_3@1,0,1,1"}}});
}

// QFETCH in widgets() reads the current row of layouts_data, which works because the column names
// and types are identical.
void TestConsoleForm::layouts() { widgets(); }

void TestConsoleForm::menus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<P>("props");
    // The bar's actions are the eight top-level menus in display order. menu_9 and menu_10 are
    // reached through menu_3.
    row("menuBar", "QMenuBar",
        {{"geometry", QRect(0, 0, 640, 27)},
         {"parent", "MainWindow"},
         {"actions", QStringList{"menu", "menu_2", "menu_3", "menu_4", "menu_5", "menu_6", "menu_7",
                                 "menu_11"}}});
    // The settings menu lists its two submenus, menu_9 and menu_10, ahead of its own actions.
    // Those submenus name menu_3 as their parent.
    struct Menu {
        const char *name, *parent, *title;
        QStringList entries;
    };
    const Menu menus[] = {
        {"menu",
         "menuBar",
         "文件",
         {"file_action_openfile", "file_action_opendir", "file_action_reloadconfig",
          "file_action_exit"}},
        {"menu_2",
         "menuBar",
         "模型",
         {"model_action_mazechange", "model_action_robotchange", "model_action_mazemake"}},
        {"menu_3", "menuBar", "设置", {"menu_9", "menu_10", "set_action_rule", "set_action_score"}},
        {"menu_9", "menu_3", "模式设置", {"set_action_model_contest", "set_action_model_debug"}},
        {"menu_10", "menu_3", "语言设置", {"set_action_lang_chinese", "set_action_lang_english"}},
        {"menu_4", "menuBar", "下载", {"down_action_model", "down_action_doc"}},
        {"menu_5", "menuBar", "工具", {"tool_action_av"}},
        {"menu_6", "menuBar", "帮助", {"help_action_online"}},
        {"menu_7", "menuBar", "关于", {"about_action_ZLN", "about_action_version"}},
        {"menu_11", "menuBar", "视角", {"view_action_first"}}};
    for (const Menu& m : menus)
        row(m.name, "QMenu",
            {{"parent", m.parent}, {"title", m.title}, {"actions", m.entries}, {"enabled", true}});
    // checkable and checked are 0/1 flags, converted to bool when the expected properties are
    // built.
    struct Action {
        const char *name, *text, *tip;
        int checkable, checked;
    };
    const Action actions[] = {
        {"file_action_openfile", "VScode打开文件", "使用vscode打开文件", 0, 0},
        {"file_action_opendir", "VScode打开文件夹", "使用vscode打开文件夹", 0, 0},
        {"file_action_exit", "退出", nullptr, 0, 0},
        {"model_action_mazechange", "迷宫模型更改", nullptr, 0, 0},
        {"model_action_robotchange", "机器人模型更改", nullptr, 0, 0},
        {"set_action_rule", "规则设置", nullptr, 0, 0},
        {"set_action_score", "得分点设置", nullptr, 0, 0},
        {"down_action_model", "模型下载", nullptr, 0, 0},
        {"tool_action_av", "算法验证", nullptr, 0, 0},
        {"help_action_online", "帮助文档", nullptr, 0, 0},
        {"about_action_ZLN", "关于ZLN", nullptr, 0, 0},
        {"about_action_version", "版本检查", nullptr, 0, 0},
        {"set_action_model_contest", "竞速模式", nullptr, 1, 1},
        {"set_action_model_debug", "调试模式", nullptr, 1, 0},
        {"set_action_lang_chinese", "中文", nullptr, 1, 1},
        {"set_action_lang_english", "English", nullptr, 1, 0},
        {"file_action_reloadconfig", "重载配置", nullptr, 0, 0},
        {"down_action_doc", "资料下载", nullptr, 0, 0},
        {"view_action_first", "第一视角", nullptr, 0, 0},
        {"model_action_mazemake", "迷宫模型搭建", nullptr, 0, 0}};
    for (const Action& a : actions) {
        // Every action is expected to be enabled, with no shortcut and an empty status tip.
        P p{{"parent", "MainWindow"},
            {"text", a.text},
            {"checkable", bool(a.checkable)},
            {"checked", bool(a.checked)},
            {"enabled", true},
            {"shortcut", ""},
            {"statusTip", ""}};
        // A QAction without a tool tip of its own reports its text.
        p["toolTip"] = a.tip ? a.tip : a.text;
        row(a.name, "QAction", p);
    }
}

void TestConsoleForm::menus() { widgets(); }

// The window's size, minimum and maximum are all 640×1000, so it cannot be resized. Only the point
// size is set on its font, so the resolve mask holds SizeResolved alone. The central widget has no
// layout, so its children sit at their fixed geometries.
void TestConsoleForm::window_frame() {
    Console c;
    QMainWindow& w = c.window;
    QCOMPARE(w.objectName(), "MainWindow");
    QVERIFY(w.isEnabled());
    QCOMPARE(w.size(), QSize(640, 1000));
    QCOMPARE(w.minimumSize(), QSize(640, 1000));
    QCOMPARE(w.maximumSize(), QSize(640, 1000));
    QCOMPARE(w.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(w.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(w.font().pointSize(), 12);
    QCOMPARE(w.font().resolveMask(), uint(QFont::SizeResolved));
    QCOMPARE(w.styleSheet(),
             "QWidget {color:black;}\nQWidget:disabled {color:gray;background-color:rgb(192, "
             "191, 188);}\nQPushButton {background-color:rgb(88, 144, 199);}\nQPushButton:disabled "
             "{background-color:rgb(192, 191, 188);}");
    QCOMPARE(w.windowTitle(), "ZLN-LX v2.0迷宫机器人虚拟仿真评测系统");
    QCOMPARE(w.centralWidget(), c.ui.centralwidget);
    QVERIFY(!c.ui.centralwidget->layout());
    QCOMPARE(w.menuBar(), c.ui.menuBar);
    QVERIFY(!w.findChild<QStatusBar*>());
    QVERIFY(w.findChildren<QToolBar*>().isEmpty());
    // The window cannot be resized.
    w.resize(800, 1200);
    // A request to grow to 800×1200 is clamped back to 640×1000.
    QCOMPARE(w.size(), QSize(640, 1000));
    w.resize(100, 100);
    QCOMPARE(w.size(), QSize(640, 1000));
}

// The window already has a name before setupUi runs. The test expects setupUi to keep "station"
// rather than overwrite it with "MainWindow".
void TestConsoleForm::kept_object_name() {
    QMainWindow w;
    w.setObjectName("station");
    Ui_ConsoleWindow ui;
    ui.setupUi(&w);
    QCOMPARE(w.objectName(), "station");
}

// Exactly 128 named objects are expected. Comparing that count with the size of a QSet built from
// the names catches any duplicates.
void TestConsoleForm::members_are_the_named_objects() {
    Console c;
    const QStringList names = form_checks::named_objects(&c.window);
    QVERIFY2(names.size() == 128, qPrintable(names.join(" ")));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 128);
    // Spot checks that the members point at the objects of the same name.
    QCOMPARE(c.ui.Label_12->objectName(), "Label_12");
    QCOMPARE(c.ui.label_12->objectName(), "label_12");
    // Label_12 and label_12 differ only by case and must be two separate objects.
    QVERIFY(c.ui.Label_12 != c.ui.label_12);
    QCOMPARE(c.ui.plotview->objectName(), "plotview");
    QCOMPARE(c.ui.menu_11->objectName(), "menu_11");
}

// The recorder is installed only while the form is built, so it captures the lookups that
// setupUi's retranslation makes. Contexts starting with 'Q' are dropped so that only the form's
// own texts remain. There are 121 of these, all in "MainWindow" with no disambiguation. The first
// is the window title and the last is menu_11's title.
void TestConsoleForm::texts_go_through_main_window_context() {
    form_checks::TextRecorder recorder;
    QCoreApplication::installTranslator(&recorder);
    Console c;
    QCoreApplication::removeTranslator(&recorder);
    std::vector<form_checks::TextRecorder::Lookup> form;
    for (const auto& l : recorder.lookups)
        if (!l.context.startsWith('Q')) form.push_back(l);
    QCOMPARE(int(form.size()), 121);
    for (const auto& l : form) {
        QCOMPARE(l.context, "MainWindow");
        QVERIFY(!l.disambiguated);
    }
    QCOMPARE(form.front().source, "ZLN-LX v2.0迷宫机器人虚拟仿真评测系统");
    QCOMPARE(form.back().source, "视角");
}

// The rotate index is changed before retranslating. The direction item's text is overwritten with
// "x" to show that retranslateUi restores it in place. Both current indexes must come through
// unchanged.
void TestConsoleForm::retranslate_keeps_selections() {
    Console c;
    c.ui.control_senior_cbbox_rotate->setCurrentIndex(1);
    c.ui.control_senior_cbbox_dir->setItemText(2, "x");
    c.ui.retranslateUi(&c.window);
    QCOMPARE(c.ui.control_senior_cbbox_dir->currentIndex(), 2);
    QCOMPARE(c.ui.control_senior_cbbox_dir->currentText(), "后");
    QCOMPARE(c.ui.control_senior_cbbox_rotate->currentIndex(), 1);
}

// focus_order returns the given names in tab-chain order, dropping any that take no focus. For
// example, the three arena buttons are NoFocus, so only the spin boxes come back, and in creation
// order: x, Y, y.
void TestConsoleForm::focus_follows_creation_order() {
    Console c;
    QCOMPARE(form_checks::focus_order(&c.window, {"arena_sbox_x", "arena_sbox_y", "arena_sbox_Y",
                                                  "arena_btn_reset_position",
                                                  "arena_btn_reset_gazebo", "arena_btn_reset_bg"}),
             QStringList({"arena_sbox_x", "arena_sbox_Y", "arena_sbox_y"}));
    // This threshold order (l, r, f, rf, lf) matches their order in gridLayout_2's item list, not
    // their order on screen.
    const QStringList junior{"control_junior_sbox_threshold_l",
                             "control_junior_sbox_threshold_r",
                             "control_junior_sbox_threshold_f",
                             "control_junior_sbox_threshold_rf",
                             "control_junior_sbox_threshold_lf",
                             "control_junior_cbbox_squares",
                             "control_junior_sbox_blocksize",
                             "control_junior_sbox_speed_x",
                             "control_junior_sbox_kp"};
    QStringList with_buttons = junior;
    with_buttons << "control_junior_btn_run"
                 << "control_junior_btn_reset";
    QCOMPARE(form_checks::focus_order(&c.window, with_buttons), junior);
    // The names are given in reverse, and the result must come back in creation order.
    QCOMPARE(form_checks::focus_order(&c.window,
                                      {"control_senior_cbbox_rotate", "control_senior_btn_run",
                                       "control_senior_sbox_speed_z", "control_senior_btn_adjust",
                                       "control_senior_cbbox_dir"}),
             QStringList({"control_senior_cbbox_dir", "control_senior_btn_adjust",
                          "control_senior_sbox_speed_z", "control_senior_btn_run",
                          "control_senior_cbbox_rotate"}));
    // The launch strip, the control-panel buttons and the curve and contest
    // buttons never take the focus.
    QCOMPARE(form_checks::focus_order(&c.window,
                                      {"control_btn_save", "arena_cbbox", "arena_rbtn", "arena_btn",
                                       "control_btn_upload", "plot_cbox_l", "plot_cbox_yaw",
                                       "timer_btn_touch", "timer_btn_start", "timer_btn_reset"}),
             QStringList());
}

// Each row sets start, calls stepBy(steps), and expects the displayed text. For example, yaw
// 1.5708 + 2 × 1.0 = 3.5708 is clamped to 3.1416. Likewise y at -1.35 - 20 × 0.01 = -1.55 is
// clamped to -1.50, and cell size 0.101 - 5 × 0.001 = 0.096 is clamped to 0.100.
void TestConsoleForm::spin_boxes_step_within_their_ranges_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("yaw up") << "arena_sbox_Y" << 1.5708 << 1 << "2.5708";
    QTest::newRow("yaw up twice stops at pi") << "arena_sbox_Y" << 1.5708 << 2 << "3.1416";
    QTest::newRow("yaw down") << "arena_sbox_Y" << 1.5708 << -1 << "0.5708";
    QTest::newRow("x stops at 1.5") << "arena_sbox_x" << 1.49 << 3 << "1.50";
    QTest::newRow("y stops at -1.5") << "arena_sbox_y" << -1.35 << -20 << "-1.50";
    QTest::newRow("x steps by 0.01") << "arena_sbox_x" << -1.35 << 1 << "-1.34";
    QTest::newRow("left threshold stops at 0.2")
        << "control_junior_sbox_threshold_l" << 0.2 << 1 << "0.200";
    QTest::newRow("front threshold reaches 1.0")
        << "control_junior_sbox_threshold_f" << 0.995 << 2 << "1.000";
    QTest::newRow("cell size steps by 0.001")
        << "control_junior_sbox_blocksize" << 0.175 << 1 << "0.176";
    QTest::newRow("cell size stops at 0.1")
        << "control_junior_sbox_blocksize" << 0.101 << -5 << "0.100";
    QTest::newRow("straight speed stops at 0.6")
        << "control_junior_sbox_speed_x" << 0.55 << 3 << "0.60";
    QTest::newRow("turn speed stops at 0.6") << "control_senior_sbox_speed_z" << 0.6 << 1 << "0.60";
    QTest::newRow("turn speed steps by 0.01")
        << "control_senior_sbox_speed_z" << 0.2 << -1 << "0.19";
}

// Only QDoubleSpinBox is looked up, so every row must name a double box. The integer gain box is
// tested in mode_and_language_entries_are_not_grouped. The comparison is on text, so the decimals
// setting is checked along with the value.
void TestConsoleForm::spin_boxes_step_within_their_ranges() {
    QFETCH(QString, name);
    QFETCH(double, start);
    QFETCH(int, steps);
    QFETCH(QString, shown);
    Console c;
    auto* box = c.window.findChild<QDoubleSpinBox*>(name);
    QVERIFY(box);
    box->setValue(start);
    box->stepBy(steps);
    QCOMPARE(box->text(), shown);
}

// The actions belong to no QActionGroup, so they do not exclude one another. Triggering debug
// leaves contest checked too. Triggering the already-checked Chinese entry unchecks it, leaving no
// language checked.
void TestConsoleForm::mode_and_language_entries_are_not_grouped() {
    Console c;
    QVERIFY(!c.ui.set_action_model_contest->actionGroup());
    QVERIFY(!c.ui.set_action_lang_chinese->actionGroup());
    c.ui.set_action_model_debug->trigger();
    QVERIFY(c.ui.set_action_model_debug->isChecked());
    QVERIFY(c.ui.set_action_model_contest->isChecked());
    c.ui.set_action_lang_chinese->trigger();
    QVERIFY(!c.ui.set_action_lang_chinese->isChecked());
    QVERIFY(!c.ui.set_action_lang_english->isChecked());
    // Beyond the kind of the gain box, the junior page's integer box steps by one.
    c.ui.control_junior_sbox_kp->stepBy(11);
    QCOMPARE(c.ui.control_junior_sbox_kp->value(), 20);
}

// form_checks lists the signal–slot connections made among the window's objects, and none are
// expected.
void TestConsoleForm::connects_no_handler() {
    Console c;
    QStringList found = form_checks::connections_within(&c.window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join("\n")));
}

namespace {
// The slot name follows the on_<object>_<signal> pattern that connectSlotsByName matches.
class WindowWithSlot : public QMainWindow {
    Q_OBJECT
public:
    int clicks = 0;
public slots:
    void on_timer_btn_start_clicked() { ++clicks; }
};
}  // namespace

// One click must raise the count to exactly 1, so a duplicated connection would make it 2.
void TestConsoleForm::connects_slots_by_name_last() {
    // A window that did define a slot of that pattern would be connected by
    // setupUi; the station's window defines none.
    WindowWithSlot w;
    Ui_ConsoleWindow ui;
    ui.setupUi(&w);
    ui.timer_btn_start->click();
    QCOMPARE(w.clicks, 1);
}

// With the station's mapping of the form's family to an installed one.
void TestConsoleForm::cell_log_font_is_monospace() {
    // The font mapping must be installed before the form is built so the form's family resolves
    // through it. QFontInfo then reports the font actually used, which must be fixed-pitch and 10
    // points. The two cell-log strings are both 13 characters, so a monospace font gives them
    // equal widths, just as "i" and "W" must match.
    station::map_form_fonts();
    Console c;
    const QFontInfo info(c.ui.mouse_plaintext_walls->font());
    QVERIFY2(info.fixedPitch(), qPrintable(info.family()));
    QCOMPARE(info.pointSize(), 10);
    const QFontMetrics metrics(c.ui.mouse_plaintext_walls->font());
    QCOMPARE(metrics.horizontalAdvance("( 0, 0), 0001"),
             metrics.horizontalAdvance("(15,15), 1111"));
    QCOMPARE(metrics.horizontalAdvance("i"), metrics.horizontalAdvance("W"));
}

namespace {
// The station's main window derives from the window class and the form.
class StationWindow : public QMainWindow, public Ui_ConsoleWindow {
public:
    // The window sets up the form on itself, so the form's members point to children of this same
    // object.
    StationWindow() { setupUi(this); }
};
// Because the form has no virtual functions and no QObject base, inheriting from it next to
// QMainWindow adds no second QObject.
static_assert(!std::is_polymorphic_v<Ui_ConsoleWindow>, "the form is a plain class");
static_assert(!std::is_base_of_v<QObject, Ui_ConsoleWindow>, "the form has no toolkit base");
}  // namespace

void TestConsoleForm::station_window_derives_from_form() {
    StationWindow w;
    QCOMPARE(w.objectName(), "MainWindow");
    // The member menuBar hides nothing: both names reach the same bar.
    QCOMPARE(w.Ui_ConsoleWindow::menuBar, w.QMainWindow::menuBar());
    QCOMPARE(w.centralWidget(), w.centralwidget);
    // window() of a form widget must return this StationWindow, which confirms that setupUi(this)
    // parented everything to it.
    QCOMPARE(w.timer_btn_start->window(), &w);
}

FORM_TEST_MAIN(TestConsoleForm)
#include "console_form_test.moc"
