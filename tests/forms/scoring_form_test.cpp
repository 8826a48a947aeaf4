// The scoring-points dialog form.
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "dialog_checks.h"
#include "forms/scoring_form.h"

using namespace form_checks;
using Ui = form_scoring::Ui_Form;
using P = QVariantMap;

class TestScoringForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    void widgets() { check_row<Ui>(); }
    void window_name() { check_window_name<Ui>(); }
    void texts() {
        check_texts<Ui>({"Scorers", "Score 3", "Score 1", "Score 2", "Score 4", "y", "x", "Clear",
                         "OK", "显示得分点", "选择.ZLN"});
    }
    void connects_nothing() { check_no_connections<Ui>(); }
    // Form's size, minimum and maximum are all 400 by 300 with Fixed policies in widgets_data,
    // matching the size passed here.
    void cannot_be_resized() { check_fixed_size<Ui>(QSize(400, 300)); }
    void boxes_hold_cells_of_the_maze();
    void focus_follows_creation_order();
};

void TestScoringForm::widgets_data() {
    widget_columns();
    row("Form", "QWidget",
        {{"size", QSize(400, 300)},
         {"minimumSize", QSize(400, 300)},
         {"maximumSize", QSize(400, 300)},
         {"hpolicy", int(QSizePolicy::Fixed)},
         {"vpolicy", int(QSizePolicy::Fixed)},
         {"font.pointSize", 12},
         {"font.sets", QStringList{"pointSize"}},
         {"windowTitle", "Scorers"},
         {"styleSheet",
          "QPushButton {background:red;}\nQPushButton:disabled {background-color:rgb(192, 191, "
          "188);}"},
         {"children",
          QStringList{"verticalLayoutWidget", "btn_clear", "btn_ok", "btn_show", "btn_select"}}});
    row("verticalLayoutWidget", "QWidget",
        {{"geometry", QRect(50, 10, 201, 201)},
         {"children",
          QStringList{"sbox_score2_y", "sbox_score4_x", "label", "sbox_score4_y", "Label",
                      "Label_2", "sbox_score3_y", "label_4", "sbox_score1_x", "label_3", "label_2",
                      "sbox_score1_y", "sbox_score3_x", "sbox_score2_x"}}});
    row("verticalLayout", "QVBoxLayout",
        {{"owner", "widget:verticalLayoutWidget"},
         {"margins", QVariantList{0, 0, 0, 0}},
         {"layoutItems", QStringList{"gridLayout"}},
         {"stretch", QVariantList{5}}});
    // The first two numbers after each @ range over 0 to 4 and 0 to 2, matching rowCount 5 and
    // columnCount 3: row 0 holds the x and y headings, and rows 1 to 4 each hold a Score label
    // with its x and y boxes.
    row("gridLayout", "QGridLayout",
        {{"owner", "verticalLayout"},
         {"rowCount", 5},
         {"columnCount", 3},
         {"layoutItems",
          QStringList{"sbox_score2_y@2,2,1,1", "sbox_score4_x@4,1,1,1", "label@3,0,1,1",
                      "sbox_score4_y@4,2,1,1", "Label@1,0,1,1", "Label_2@2,0,1,1",
                      "sbox_score3_y@3,2,1,1", "label_4@4,0,1,1", "sbox_score1_x@1,1,1,1",
                      "label_3@0,2,1,1", "label_2@0,1,1,1", "sbox_score1_y@1,2,1,1",
                      "sbox_score3_x@3,1,1,1", "sbox_score2_x@2,1,1,1"}}});
    // Each pass adds two rows straight through QTest::newRow, in the same three columns that row
    // fills: object name, class name and property map.
    for (int i = 1; i <= 4; ++i) {
        // The row tag is the object name itself, e.g. i = 3 gives sbox_score3_x and sbox_score3_y.
        const QByteArray x = "sbox_score" + QByteArray::number(i) + "_x";
        const QByteArray y = "sbox_score" + QByteArray::number(i) + "_y";
        // Every box ranges from 0 to 15 in steps of 1; the x boxes start at 0 and the y boxes at
        // 1.
        QTest::newRow(x) << QString(x) << "QSpinBox"
                         << P{{"minimum", 0}, {"maximum", 15}, {"singleStep", 1}, {"value", 0}};
        QTest::newRow(y) << QString(y) << "QSpinBox"
                         << P{{"minimum", 0}, {"maximum", 15}, {"singleStep", 1}, {"value", 1}};
    }
    row("label", "QLabel", {{"text", "Score 3"}});
    row("Label", "QLabel", {{"text", "Score 1"}});
    row("Label_2", "QLabel", {{"text", "Score 2"}});
    row("label_4", "QLabel", {{"text", "Score 4"}});
    // label_2 and label_3 are the column headings; the ternary gives label_2 the text x and
    // label_3 the text y, and both keep a fixed height.
    for (const char* name : {"label_2", "label_3"})
        row(name, "QLabel",
            {{"text", QString(name) == "label_2" ? "x" : "y"},
             {"hpolicy", int(QSizePolicy::Minimum)},
             {"vpolicy", int(QSizePolicy::Fixed)}});
    // Shared by btn_clear and btn_select; btn_ok and btn_show have empty sheets of their own, so
    // Form's red and grey rules decide their faces.
    const char* const blue = "QPushButton {background:rgb(88, 144, 199)}";
    row("btn_clear", "QPushButton",
        {{"geometry", QRect(280, 90, 89, 30)},
         {"enabled", true},
         {"font.pointSize", 12},
         {"font.sets", QStringList{"pointSize"}},
         {"styleSheet", blue},
         {"text", "Clear"}});
    row("btn_ok", "QPushButton",
        {{"geometry", QRect(280, 160, 89, 30)},
         {"enabled", true},
         {"font.sets", QStringList{"pointSize"}},
         {"styleSheet", ""},
         {"text", "OK"}});
    row("btn_show", "QPushButton",
        {{"geometry", QRect(230, 230, 91, 30)},
         {"enabled", true},
         {"ownFont", false},
         {"styleSheet", ""},
         {"text", "显示得分点"}});
    row("btn_select", "QPushButton",
        {{"geometry", QRect(100, 230, 91, 30)},
         {"enabled", true},
         {"styleSheet", blue},
         {"text", "选择.ZLN"}});
}

void TestScoringForm::boxes_hold_cells_of_the_maze() {
    Built<Ui> b;
    // The first x box and the last y box stand in for all eight, which share one range.
    for (QSpinBox* box : {b.ui.sbox_score1_x, b.ui.sbox_score4_y}) {
        // 16 is one above the maximum, so setValue clamps it to 15.
        box->setValue(16);
        QCOMPARE(box->value(), 15);
        // Stepping up at the maximum leaves the value at 15, showing that the box does not wrap
        // round to 0.
        box->stepBy(1);
        QCOMPARE(box->value(), 15);
        // Below the minimum, -1 clamps to 0.
        box->setValue(-1);
        QCOMPARE(box->value(), 0);
        // Typing "16" keeps only the "1": the box refuses the second digit.
        box->selectAll();
        QTest::keyClicks(box, "16");
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(box->value(), 1);
    }
}

void TestScoringForm::focus_follows_creation_order() {
    Built<Ui> b;
    // The spin boxes come in the same order as in verticalLayoutWidget's children list, followed
    // by the four buttons in Form's children order; the labels take no focus and are left out.
    const QStringList order{"sbox_score2_y", "sbox_score4_x", "sbox_score4_y", "sbox_score3_y",
                            "sbox_score1_x", "sbox_score1_y", "sbox_score3_x", "sbox_score2_x",
                            "btn_clear",     "btn_ok",        "btn_show",      "btn_select"};
    QCOMPARE(focus_order(&b.window, order), order);
}

FORM_TEST_MAIN(TestScoringForm)
#include "scoring_form_test.moc"
