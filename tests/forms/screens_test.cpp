// The forms as shown on a display: screenshots, colours, stacking, focus and
// the rendering of every text.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "dialog_checks.h"
#include "forms/console_window.h"
#include "forms/limits_form.h"
#include "forms/mazemaker_form.h"
#include "forms/paths_form.h"
#include "forms/scoring_form.h"
#include "forms/shared_form.h"
#include "forms/submit_form.h"

using namespace form_checks;

namespace {

// The style shades a button's face, so faces are told apart by their kind of
// colour: the blue rgb(88, 144, 199), the red, or the grey rgb(192, 191, 188).
enum class Tint { Blue, Red, Grey, White, Other };

// Sorts a sampled colour into one of the named kinds by hue, saturation and value, so small
// shading differences from the style do not matter.
Tint tint(const QColor& c) {
    // Saturation is tested first because achromatic colours report hue -1, which would otherwise
    // pass the red test; rgb(192, 191, 188) has saturation about 5 and value 192, so it is Grey,
    // and only values above 245 count as White.
    if (c.hsvSaturation() < 30) return c.value() > 245 ? Tint::White : Tint::Grey;
    // rgb(88, 144, 199) has hue about 210 and saturation about 142, inside the blue band of 195 to
    // 225.
    if (c.hsvHue() >= 195 && c.hsvHue() <= 225) return Tint::Blue;
    // Red lies at both ends of the hue circle, so hues near 0 and near 359 both count.
    if (c.hsvHue() <= 10 || c.hsvHue() >= 350) return Tint::Red;
    return Tint::Other;
}

// Gives the lower-case kind name that QVERIFY_COLOUR puts in its failure message.
const char* tint_name(Tint t) {
    switch (t) {
        case Tint::Blue:
            return "blue";
        case Tint::Red:
            return "red";
        case Tint::Grey:
            return "grey";
        case Tint::White:
            return "white";
        default:
            return "other";
    }
}

// Colour of the button's face, left of its centred text.
QColor face(QWidget* w) { return pixel(w, 6, w->height() / 2); }

// Every text that the widgets below `root` show: labels, buttons, titles,
// combo items, tab titles, menu titles and entries.
QStringList shown_texts(QWidget* root, QList<QFont>* fonts) {
    // Texts and fonts are appended together, so fonts[i] is the font that texts[i] is drawn in;
    // empty strings are skipped in both lists.
    QStringList texts;
    auto add = [&](const QString& t, const QFont& f) {
        if (!t.isEmpty()) {
            texts << t;
            fonts->append(f);
        }
    };
    add(root->windowTitle(), root->font());
    // findChildren searches all descendants, not only direct children, so widgets nested in
    // layouts, group boxes and tab pages are included.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w)) add(l->text(), l->font());
        // Check boxes and radio buttons derive from QAbstractButton, so their texts are collected
        // here too.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text(), b->font());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title(), g->font());
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) add(p->toPlainText(), p->font());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(c->itemText(i), c->font());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i), t->font());
        if (auto* m = qobject_cast<QMenu*>(w)) {
            add(m->title(), m->font());
            // Each menu entry is paired with its menu's font.
            for (QAction* a : m->actions()) add(a->text(), m->font());
        }
    }
    return texts;
}

// Fails on the first text that missing_glyphs reports as having glyphs missing from the font it is
// shown in.
void check_all_texts_render(QWidget* root) {
    QList<QFont> fonts;
    const QStringList texts = shown_texts(root, &fonts);
    // A root with no texts at all fails, so the loop below cannot pass without checking anything.
    QVERIFY(!texts.isEmpty());
    for (int i = 0; i < texts.size(); ++i) {
        const QString missing = missing_glyphs(texts[i], fonts[i]);
        // The message quotes the failing text itself, so the widget can be found from the log.
        QVERIFY2(missing.isEmpty(), qPrintable("no glyphs for \"" + texts[i] + "\""));
    }
}

// Builds the form through Built, shows it at (40, 40) and saves a screenshot before the test body
// runs.
template <class Ui>
struct ShownDialog : Built<Ui> {
    explicit ShownDialog(const char* file) {
        this->window.move(40, 40);
        this->window.show();
        // qFatal stops the whole test program, since no check after this can work without a
        // painted window; a missing screenshot only warns.
        if (!QTest::qWaitForWindowExposed(&this->window)) qFatal("dialog not exposed");
        const QString path = save_screenshot(&this->window, file);
        if (path.isEmpty()) qWarning("no screenshot saved for %s", file);
    }
};

// actual is evaluated three times, so it must be an expression without side effects, such as a
// pixel read; a failure reads like "face(d.ui.btn_ok) is #5890c7 (blue), expected Red".
#define QVERIFY_COLOUR(actual, expected)                      \
    QVERIFY2(tint(actual) == Tint::expected,                  \
             qPrintable(QString("%1 is %2 (%3), expected %4") \
                            .arg(#actual, (actual).name(), tint_name(tint(actual)), #expected)))

}  // namespace

// QtTest runs the private slots in declaration order against one console window, so each slot that
// changes the current tab, an enabled state or a check state puts it back before returning.
class TestFormScreens : public QObject {
    Q_OBJECT
    QMainWindow* window = nullptr;
    // Holds pointers to widgets owned by window, so they are valid only between initTestCase and
    // cleanupTestCase.
    Ui_ConsoleWindow ui;
private slots:
    void initTestCase();
    // Deleting the main window also deletes every widget that ui points to.
    void cleanupTestCase() { delete window; }
    void console_texts_render() { check_all_texts_render(window); }
    void console_stacking();
    void console_layout_geometry();
    void console_button_colours();
    void console_disabled_colours();
    void console_tab_and_clicks();
    void cell_log_takes_no_typing();
    void scoring_dialog();
    void paths_dialog();
    void limits_dialog();
    void mazemaker_dialog();
    void submit_dialog();
    void shared_dialog();
};

void TestFormScreens::initTestCase() {
    window = new QMainWindow;
    ui.setupUi(window);
    window->move(0, 0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window is made active so that the keyboard and focus checks in later slots reach it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(!save_screenshot(window, "form_console.png").isEmpty());
    // Page 1 is shown only for its screenshot; index 0 is restored so the later slots start on the
    // first page.
    ui.tabWidget->setCurrentIndex(1);
    QVERIFY(!save_screenshot(window, "form_console_senior_page.png").isEmpty());
    ui.tabWidget->setCurrentIndex(0);
}

void TestFormScreens::console_stacking() {
    QWidget* c = ui.centralwidget;
    // Climbs from the deepest widget under the point to the direct child of the central widget, so
    // the answer names a top-level block rather than a control inside it; a point over no widget
    // gives an empty string.
    auto at = [&](int x, int y) {
        QWidget* w = c->childAt(x, y);
        while (w && w->parentWidget() != c) w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    QCOMPARE(at(100, 890), "tabWidget");  // the top rows of the logo lie under the tabs
    QCOMPARE(at(100, 905), "label_logo");
    // Rows 69 and 70 are the boundary between label_maze and groupbox1 at x 100, and between
    // horizontalLayoutWidget and groupbox1 at x 400.
    QCOMPARE(at(100, 69), "label_maze");
    QCOMPARE(at(100, 70), "groupbox1");
    QCOMPARE(at(400, 70), "groupbox1");
    QCOMPARE(at(400, 69), "horizontalLayoutWidget");
    // At y 570 the two lower group boxes lie side by side, while groupbox1 still covers row 569
    // above them.
    QCOMPARE(at(100, 570), "groupBox");
    QCOMPARE(at(500, 570), "groupBox_2");
    QCOMPARE(at(100, 569), "groupbox1");
    QCOMPARE(at(500, 930), "control_btn_save");
    QCOMPARE(at(380, 930), "control_btn_upload");
    // bottom() is top plus height minus 1, so the +1 means the central widget starts on the row
    // right after the menu bar, with no gap and no overlap.
    QCOMPARE(c->geometry().top(), ui.menuBar->geometry().bottom() + 1);
}

void TestFormScreens::console_layout_geometry() {
    // Launch strip: the three items fill the strip's full height.
    for (QWidget* w : {static_cast<QWidget*>(ui.arena_cbbox), static_cast<QWidget*>(ui.arena_rbtn),
                       static_cast<QWidget*>(ui.arena_btn)})
        QCOMPARE(w->height(), 61);
    // right() is x plus width minus 1, so this difference counts the empty pixels between the
    // combo box and the radio button, which must be 2.
    QCOMPARE(ui.arena_rbtn->x() - ui.arena_cbbox->geometry().right() - 1, 2);
    QVERIFY(ui.arena_cbbox->width() > ui.arena_rbtn->width());
    // Simulation group: clean-up across two columns above x and y.
    QCOMPARE(ui.arena_btn_reset_bg->x(), ui.arena_sbox_x->x());
    QCOMPARE(ui.arena_btn_reset_bg->geometry().right(), ui.arena_sbox_y->geometry().right());
    QVERIFY(ui.arena_btn_reset_bg->y() < ui.arena_sbox_x->y());
    QVERIFY(ui.arena_sbox_x->x() < ui.arena_sbox_y->x());
    QVERIFY(ui.arena_sbox_y->x() < ui.arena_sbox_Y->x());
    QCOMPARE(ui.arena_btn_reset_gazebo->x(), ui.arena_btn_reset_position->x());
    // Scoring points: 1 2 above 3 4.
    QCOMPARE(ui.score_label_1->y(), ui.score_label_2->y());
    QCOMPARE(ui.score_label_3->x(), ui.score_label_1->x());
    QCOMPARE(ui.score_label_4->x(), ui.score_label_2->x());
    QVERIFY(ui.score_label_3->y() > ui.score_label_1->y());
    // Timer grid rows share the height equally.
    const int h = ui.timer_label_totaltime->height();
    // Within 1 px rather than exact, since sharing the grid's height among rows can leave one row
    // a pixel taller.
    for (QWidget* w :
         {static_cast<QWidget*>(ui.timer_label_touch), static_cast<QWidget*>(ui.timer_btn_start)})
        QVERIFY(std::abs(w->height() - h) <= 1);
    // Curve boxes left to right.
    QVERIFY(ui.plot_cbox_l->x() < ui.plot_cbox_lf->x() &&
            ui.plot_cbox_r->x() < ui.plot_cbox_yaw->x());
    // The dial takes the page's spare width.
    ui.tabWidget->setCurrentIndex(1);
    // The dial is checked with page 1 current; it must be wider than a third of the page.
    QVERIFY(ui.control_senior_dial->width() > ui.debug_tab_2->width() / 3);
    QDial* dial = ui.control_senior_dial;
    // The dial's centre pixel must read red.
    QVERIFY_COLOUR(pixel(dial, dial->width() / 2, dial->height() / 2), Red);
    ui.tabWidget->setCurrentIndex(0);
}

void TestFormScreens::console_button_colours() {
    QVERIFY_COLOUR(face(ui.timer_btn_save), Blue);
    QVERIFY_COLOUR(face(ui.control_btn_save), Blue);
    QVERIFY_COLOUR(face(ui.timer_btn_start), Red);
    QVERIFY_COLOUR(face(ui.arena_btn_reset_bg), Red);
    QVERIFY_COLOUR(face(ui.arena_btn_reset_gazebo), Blue);
    QVERIFY_COLOUR(pixel(ui.Label_5, 3, 3), Blue);
    // The walls label is sampled at three points: white near the top centre, red 5 px in from the
    // left edge and red 5 px above the bottom edge.
    QVERIFY_COLOUR(pixel(ui.mouse_label_walls, ui.mouse_label_walls->width() / 2, 5), White);
    QVERIFY_COLOUR(pixel(ui.mouse_label_walls, 5, ui.mouse_label_walls->height() / 2), Red);
    QVERIFY_COLOUR(pixel(ui.mouse_label_walls, ui.mouse_label_walls->width() / 2,
                         ui.mouse_label_walls->height() - 5),
                   Red);
}

void TestFormScreens::console_disabled_colours() {
    // Each of these changes is reversed at the end of the slot, before the colour is checked
    // again.
    ui.timer_btn_start->setEnabled(false);
    ui.timer_btn_reset->setEnabled(false);
    ui.groupBox->setEnabled(false);
    ui.tabWidget->setCurrentIndex(1);
    ui.debug_tab_2->setEnabled(false);
    QVERIFY(!save_screenshot(window, "form_console_disabled.png").isEmpty());
    QVERIFY_COLOUR(face(ui.timer_btn_start), Grey);
    QVERIFY_COLOUR(face(ui.timer_btn_reset), Grey);
    // The two arena buttons are not disabled directly here, so they must turn grey through
    // disabling groupBox.
    QVERIFY_COLOUR(face(ui.arena_btn_reset_bg), Grey);
    QVERIFY_COLOUR(face(ui.arena_btn_reset_gazebo), Grey);
    // The senior page's buttons keep their own background.
    QVERIFY_COLOUR(face(ui.control_senior_btn_adjust), Blue);
    QVERIFY_COLOUR(face(ui.control_senior_btn_run), Blue);
    ui.timer_btn_start->setEnabled(true);
    ui.timer_btn_reset->setEnabled(true);
    ui.groupBox->setEnabled(true);
    ui.debug_tab_2->setEnabled(true);
    ui.tabWidget->setCurrentIndex(0);
    // Red again after re-enabling shows that the grey came from the disabled state alone.
    QVERIFY_COLOUR(face(ui.timer_btn_start), Red);
}

void TestFormScreens::console_tab_and_clicks() {
    QVERIFY(ui.arena_sbox_x->isEnabled());
    // Keyboard focus moves only inside the active window, so it is activated again after the
    // earlier slots and screenshots.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    ui.arena_sbox_x->setFocus();
    // QTRY_COMPARE polls, since focus may change only after the event loop runs.
    QTRY_COMPARE(QApplication::focusWidget(), ui.arena_sbox_x);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab from the x box goes to the capital Y box and only then to y, unlike their left-to-right
    // positions x, y, Y checked in console_layout_geometry.
    QCOMPARE(QApplication::focusWidget(), ui.arena_sbox_Y);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui.arena_sbox_y);
    // Buttons and curve boxes take no focus when clicked; a box still toggles.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui.arena_btn_reset_gazebo),
                               static_cast<QAbstractButton*>(ui.timer_btn_touch),
                               static_cast<QAbstractButton*>(ui.control_btn_save),
                               static_cast<QAbstractButton*>(ui.plot_cbox_f)}) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        // Focus staying on arena_sbox_y after each click shows that none of these widgets takes
        // focus from the mouse.
        QCOMPARE(QApplication::focusWidget(), ui.arena_sbox_y);
    }
    // The click toggled plot_cbox_f, so it must have started checked; the next line puts that
    // state back for later slots.
    QVERIFY(!ui.plot_cbox_f->isChecked());
    ui.plot_cbox_f->setChecked(true);
}

void TestFormScreens::cell_log_takes_no_typing() {
    // In a scroll area the viewport receives the mouse events, so the click goes where the text is
    // drawn.
    QTest::mouseClick(ui.mouse_plaintext_walls->viewport(), Qt::LeftButton);
    QTest::keyClicks(ui.mouse_plaintext_walls, "abc");
    // The log still holds exactly its starting line, so the three typed letters were refused.
    QCOMPARE(ui.mouse_plaintext_walls->toPlainText(), "( 0, 0), 0001");
}

void TestFormScreens::scoring_dialog() {
    ShownDialog<form_scoring::Ui_Form> d("form_scoring.png");
    check_all_texts_render(&d.window);
    // Form's red rule reaches btn_ok and btn_show because their own sheets are empty, while
    // btn_clear and btn_select carry the blue sheet.
    QVERIFY_COLOUR(face(d.ui.btn_ok), Red);
    QVERIFY_COLOUR(face(d.ui.btn_show), Red);
    QVERIFY_COLOUR(face(d.ui.btn_clear), Blue);
    QVERIFY_COLOUR(face(d.ui.btn_select), Blue);
    d.ui.btn_show->setEnabled(false);
    // Disabling switches btn_show to the grey :disabled rule, and re-enabling must bring the red
    // back.
    QVERIFY_COLOUR(face(d.ui.btn_show), Grey);
    d.ui.btn_show->setEnabled(true);
    QVERIFY_COLOUR(face(d.ui.btn_show), Red);
}

void TestFormScreens::paths_dialog() {
    ShownDialog<form_paths::Ui_Form> d("form_paths.png");
    check_all_texts_render(&d.window);
    QVERIFY_COLOUR(face(d.ui.btn_ok), Red);
    QVERIFY_COLOUR(face(d.ui.btn_change), Blue);
    d.ui.btn_ok->setEnabled(false);
    QVERIFY_COLOUR(face(d.ui.btn_ok), Grey);
    QVERIFY_COLOUR(face(d.ui.btn_change), Blue);
    // A long path stays on one line.
    d.ui.label_path->setText(QString(200, 'x'));
    // Keeping the same height as cbbox_kind, which shares grid row 0 with it, shows that 200 x
    // characters did not make the label grow to more lines.
    QCOMPARE(d.ui.label_path->height(), d.ui.cbbox_kind->height());
    QVERIFY(!d.ui.label_path->wordWrap());
}

void TestFormScreens::limits_dialog() {
    ShownDialog<form_limits::Ui_Form> d("form_limits.png");
    check_all_texts_render(&d.window);
    QVERIFY_COLOUR(face(d.ui.btn_clear), Blue);
    QVERIFY_COLOUR(face(d.ui.btn_ok), Red);
}

void TestFormScreens::mazemaker_dialog() {
    ShownDialog<form_mazemaker::Ui_Form> d("form_mazemaker.png");
    check_all_texts_render(&d.window);
    // Both buttons are red here through the :enabled rule of the mazemaker sheet, and a disabled
    // one falls to the :disabled grey.
    QVERIFY_COLOUR(face(d.ui.btn_generate), Red);
    QVERIFY_COLOUR(face(d.ui.btn_open), Red);
    d.ui.btn_generate->setEnabled(false);
    QVERIFY_COLOUR(face(d.ui.btn_generate), Grey);
}

void TestFormScreens::submit_dialog() {
    ShownDialog<form_submit::Ui_Form> d("form_submit.png");
    check_all_texts_render(&d.window);
    QVERIFY_COLOUR(face(d.ui.btn_upload), Blue);
    d.ui.btn_download->setEnabled(false);
    QVERIFY_COLOUR(face(d.ui.btn_download), Blue);  // no disabled rule
    // plainTextEdit is not read-only, so typed keys reach it, unlike the console's cell log.
    QTest::keyClicks(d.ui.plainTextEdit, "ok");
    QCOMPARE(d.ui.plainTextEdit->toPlainText(), "ok");
}

void TestFormScreens::shared_dialog() {
    ShownDialog<form_shared::Ui_Form> d("form_shared.png");
    check_all_texts_render(&d.window);
    // btn1 takes Form's blue rule; disabling btn2 switches it to the grey :disabled rule.
    QVERIFY_COLOUR(face(d.ui.btn1), Blue);
    d.ui.btn2->setEnabled(false);
    QVERIFY_COLOUR(face(d.ui.btn2), Grey);
}

FORM_TEST_MAIN(TestFormScreens)
#include "screens_test.moc"
