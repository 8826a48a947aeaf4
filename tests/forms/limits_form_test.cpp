// The contest-limits dialog form.
#include <QFontInfo>
#include <QPushButton>
#include <QSpinBox>

#include "contest/contest_rules.h"
#include "dialog_checks.h"
#include "forms/limits_form.h"

using namespace form_checks;
using Ui = form_limits::Ui_Form;

// QTest runs the private slots in the order they are declared and feeds each slot from the _data
// slot of the same name.
class TestLimitsForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    // Each table row builds a fresh form, so one row cannot affect another.
    void widgets() { check_row<Ui>(); }
    void window_name() { check_window_name<Ui>(); }
    void texts() {
        // The order is the order of the lookups the form makes.
        check_texts<Ui>({"Timer Rule", "Reward / Punishment(s)", "Total Limit(s)", "Touch Limit",
                         "Clear", "OK"});
    }
    void connects_nothing() { check_no_connections<Ui>(); }
    // check_fixed_size tries 200x150 and 800x600 and expects 400x300 both times.
    void cannot_be_resized() { check_fixed_size<Ui>(QSize(400, 300)); }
    void limits_stay_in_their_ranges_data();
    void limits_stay_in_their_ranges();
    void typed_values();
    void text_is_twelve_point();
};

void TestLimitsForm::widgets_data() {
    widget_columns();
    row("Form", "QWidget",
        {{"size", QSize(400, 300)},
         {"minimumSize", QSize(400, 300)},
         {"maximumSize", QSize(400, 300)},
         {"font.pointSize", 12},
         {"font.sets", QStringList{"pointSize"}},
         {"styleSheet", ""},
         {"windowTitle", "Timer Rule"},
         {"children", QStringList{"gridLayoutWidget", "btn_clear", "btn_ok"}}});
    row("gridLayoutWidget", "QWidget",
        {{"geometry", QRect(70, 80, 271, 98)},
         {"children", QStringList{"sbox_touch_limit", "sbox_totaltime_limit", "label_3", "label_2",
                                  "label", "sbox_reward"}}});
    // The cells place the total-time row on top, the touches row in row 1 and the reward row in
    // row 2. The label sits in column 0 and its box in column 1.
    row("gridLayout", "QGridLayout",
        {{"owner", "widget:gridLayoutWidget"},
         {"margins", QVariantList{0, 0, 0, 0}},
         {"layoutItems",
          QStringList{"sbox_touch_limit@1,1,1,1", "sbox_totaltime_limit@0,1,1,1", "label_3@2,0,1,1",
                      "label_2@0,0,1,1", "label@1,0,1,1", "sbox_reward@2,1,1,1"}}});
    row("sbox_touch_limit", "QSpinBox",
        {{"minimum", 1},
         {"maximum", 5},
         {"singleStep", 1},
         {"value", contest::default_touch_limit},
         {"prefix", ""},
         {"suffix", ""}});
    row("sbox_totaltime_limit", "QSpinBox",
        {{"minimum", 300},
         {"maximum", 1200},
         {"singleStep", 60},
         {"value", contest::default_totaltime_limit}});
    row("sbox_reward", "QSpinBox",
        {{"minimum", 0}, {"maximum", 10}, {"singleStep", 1}, {"value", contest::default_reward}});
    row("label_3", "QLabel",
        {{"text", "Reward / Punishment(s)"}, {"wordWrap", false}, {"ownFont", false}});
    row("label_2", "QLabel", {{"text", "Total Limit(s)"}});
    row("label", "QLabel", {{"text", "Touch Limit"}});
    row("btn_clear", "QPushButton",
        {{"geometry", QRect(100, 220, 89, 30)},
         {"font.sets", QStringList{"pointSize"}},
         {"styleSheet", "background:rgb(88, 144, 199)"},
         {"text", "Clear"}});
    row("btn_ok", "QPushButton",
        {{"geometry", QRect(230, 220, 89, 30)},
         {"font.sets", QStringList{"pointSize"}},
         {"styleSheet", "background:rgb(255, 0, 0)"},
         {"text", "OK"}});
}

void TestLimitsForm::limits_stay_in_their_ranges_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("value");
    // The ranges: 300 to 1200 by 60, 1 to 5, 0 to 10.
    QTest::newRow("total steps by 60") << "sbox_totaltime_limit" << 660 << 1 << 720;
    // 1140 + 2 × 60 would be 1260, past the maximum, so the value stops at 1200.
    QTest::newRow("total stops at 1200") << "sbox_totaltime_limit" << 1140 << 2 << 1200;
    // 420 − 6 × 60 would be 60, below the minimum, so the value stops at 300.
    QTest::newRow("total stops at 300") << "sbox_totaltime_limit" << 420 << -6 << 300;
    QTest::newRow("touches stop at 1") << "sbox_touch_limit" << 2 << -5 << 1;
    QTest::newRow("touches stop at 5") << "sbox_touch_limit" << 4 << 5 << 5;
    QTest::newRow("reward reaches 0") << "sbox_reward" << 4 << -5 << 0;
    QTest::newRow("reward stops at 10") << "sbox_reward" << 6 << 9 << 10;
}

void TestLimitsForm::limits_stay_in_their_ranges() {
    QFETCH(QString, box);
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(int, value);
    Built<Ui> b;
    auto* spin = b.window.findChild<QSpinBox*>(box);
    spin->setValue(start);
    spin->stepBy(steps);
    QCOMPARE(spin->value(), value);
}

namespace {
// selectAll makes the keys replace the old text, and Enter commits it. Text outside the range is
// not accepted, so the value stays as it was.
int typed(QSpinBox* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Enter);
    return box->value();
}
}  // namespace

void TestLimitsForm::typed_values() {
    Built<Ui> b;
    // Any whole number in range, also one that is no multiple of 60.
    QCOMPARE(typed(b.ui.sbox_totaltime_limit, "601"), 601);
    QCOMPARE(typed(b.ui.sbox_reward, "0"), 0);
    // 0 and 6 are refused: the box keeps its value.
    const int touches = b.ui.sbox_touch_limit->value();
    QCOMPARE(typed(b.ui.sbox_touch_limit, "0"), touches);
    QCOMPARE(typed(b.ui.sbox_touch_limit, "6"), touches);
}

void TestLimitsForm::text_is_twelve_point() {
    Built<Ui> b;
    for (QWidget* w : std::initializer_list<QWidget*>{
             b.ui.label, b.ui.label_2, b.ui.label_3, b.ui.sbox_reward, b.ui.btn_ok, b.ui.btn_clear})
        QCOMPARE(QFontInfo(w->font()).pointSize(), 12);
}

FORM_TEST_MAIN(TestLimitsForm)
#include "limits_form_test.moc"
