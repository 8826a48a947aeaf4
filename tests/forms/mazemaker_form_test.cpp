// The maze-model dialog form.
#include <QLabel>
#include <QPushButton>

#include "dialog_checks.h"
#include "forms/mazemaker_form.h"

using namespace form_checks;
using Ui = form_mazemaker::Ui_Form;

class TestMazemakerForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    // Qt runs this slot once for each row that widgets_data adds, so each widget named there is
    // checked against its own property map.
    void widgets() { check_row<Ui>(); }
    void window_name() { check_window_name<Ui>(); }
    // The expected texts are the window title, the two button labels and the label's starting
    // text, the same strings that widgets_data gives those widgets.
    void texts() { check_texts<Ui>({"Maze generate", "Open .ZLN", "Generate", "请选择模型文件"}); }
    void connects_nothing() { check_no_connections<Ui>(); }
    void resizing_moves_nothing() {
        // All three children of Form are named here, the same list as the children entry of the
        // Form row below.
        check_fixed_children<Ui>({"btn_open", "btn_generate", "label_path"});
    }
};

void TestMazemakerForm::widgets_data() {
    widget_columns();
    const int Min = QSizePolicy::Minimum, Pref = QSizePolicy::Preferred;
    // Unlike the sheets of the other dialogs, this one ties the red background to the :enabled
    // state, and the grey to :disabled.
    row("Form", "QWidget",
        {{"size", QSize(240, 247)},
         {"minimumSize", QSize(0, 0)},
         {"ownFont", false},
         {"windowTitle", "Maze generate"},
         {"styleSheet",
          "QPushButton:enabled {background:red;}\nQPushButton:disabled "
          "{background-color:rgb(192, 191, 188);}"},
         {"children", QStringList{"btn_open", "btn_generate", "label_path"}}});
    row("btn_open", "QPushButton",
        {{"geometry", QRect(70, 90, 89, 41)},
         {"hpolicy", Min},
         {"vpolicy", Min},
         {"text", "Open .ZLN"},
         {"styleSheet", ""},
         {"ownFont", false}});
    row("btn_generate", "QPushButton",
        {{"geometry", QRect(70, 150, 89, 41)},
         {"enabled", true},
         {"hpolicy", Min},
         {"vpolicy", Min},
         {"text", "Generate"},
         {"toolTip", ""}});
    // The label spans x 10 to 230 above both buttons, which share x 70 and width 89 and sit at y
    // 90 and 150; its 12-point font is the only font it sets itself.
    row("label_path", "QLabel",
        {{"geometry", QRect(10, 30, 221, 41)},
         {"hpolicy", Pref},
         {"vpolicy", Min},
         {"font.pointSize", 12},
         {"font.sets", QStringList{"pointSize"}},
         {"alignment", int(Qt::AlignCenter)},
         {"wordWrap", false},
         {"text", "请选择模型文件"}});
}

FORM_TEST_MAIN(TestMazemakerForm)
#include "mazemaker_form_test.moc"
