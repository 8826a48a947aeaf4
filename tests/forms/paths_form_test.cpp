// The model-paths dialog form.
#include <QComboBox>
#include <QLabel>

#include "dialog_checks.h"
#include "forms/paths_form.h"
#include "settings/levels.h"

using namespace form_checks;
using Ui = form_paths::Ui_Form;

namespace {
// The levels in their order: the items of the level box.
QStringList levels() {
    // Names are taken from settings::levels in array order, so both the expected combo items and
    // the expected texts follow that array.
    QStringList names;
    for (const char* level : settings::levels) names << level;
    return names;
}
}  // namespace

class TestPathsForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    void widgets() { check_row<Ui>(); }
    void window_name() { check_window_name<Ui>(); }
    // The level names are appended after the three fixed strings because they are shown as the
    // items of cbbox_kind.
    void texts() { check_texts<Ui>(QStringList{"Form", "确定", "更改"} << levels()); }
    void connects_nothing() { check_no_connections<Ui>(); }
    // Only gridLayoutWidget is listed, since the four controls are placed by gridLayout inside it
    // rather than directly on Form.
    void resizing_moves_nothing() { check_fixed_children<Ui>({"gridLayoutWidget"}); }
};

void TestPathsForm::widgets_data() {
    widget_columns();
    const int Min = QSizePolicy::Minimum, Pref = QSizePolicy::Preferred;
    row("Form", "QWidget",
        {{"size", QSize(440, 133)},
         {"minimumSize", QSize(0, 0)},
         {"maximumSize", QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)},
         {"ownFont", false},
         {"windowTitle", "Form"},
         {"styleSheet",
          "QPushButton {background:red;}\nQPushButton:disabled {background-color:rgb(192, 191, "
          "188);}"}});
    row("gridLayoutWidget", "QWidget",
        {{"geometry", QRect(10, 10, 421, 111)},
         {"children", QStringList{"btn_ok", "btn_change", "cbbox_kind", "label_path"}}});
    // The layout belongs to gridLayoutWidget and has all four margins at zero, so the grid uses
    // the whole 421 by 111 area.
    row("gridLayout", "QGridLayout",
        {{"owner", "widget:gridLayoutWidget"},
         {"margins", QVariantList{0, 0, 0, 0}},
         {"layoutItems", QStringList{"btn_ok@1,2,1,1", "btn_change@1,1,1,1", "cbbox_kind@0,0,1,1",
                                     "label_path@0,1,1,3"}}});
    row("btn_ok", "QPushButton",
        {{"enabled", true},
         {"hpolicy", Min},
         {"vpolicy", Pref},
         {"styleSheet", ""},
         {"text", "确定"},
         {"toolTip", ""}});
    row("btn_change", "QPushButton",
        {{"hpolicy", Min},
         {"vpolicy", Pref},
         {"styleSheet", "QPushButton {background-color:rgb(88, 144, 199);}"},
         {"text", "更改"}});
    // currentIndex 0 and currentText equal to the first level mean the box starts on the first
    // entry of settings::levels; levels() must not be empty here, since first() needs at least one
    // item.
    row("cbbox_kind", "QComboBox",
        {{"hpolicy", Pref},
         {"vpolicy", Pref},
         {"items", levels()},
         {"currentIndex", 0},
         {"currentText", levels().first()}});
    // label_path starts empty and does not wrap; paths_dialog in screens_test relies on the
    // no-wrap setting when it shows a long path.
    row("label_path", "QLabel",
        {{"hpolicy", Pref},
         {"vpolicy", Pref},
         {"text", ""},
         {"wordWrap", false},
         {"ownFont", false}});
}

FORM_TEST_MAIN(TestPathsForm)
#include "paths_form_test.moc"
