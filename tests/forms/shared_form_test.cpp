// The general text dialog form.
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialog_checks.h"
#include "forms/shared_form.h"

using namespace form_checks;
using Ui = form_shared::Ui_Form;

class TestSharedForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    void widgets() { check_row<Ui>(); }
    void window_name() { check_window_name<Ui>(); }
    // All three buttons show the same text, so PushButton is listed once for each, after the
    // title.
    void texts() { check_texts<Ui>({"Form", "PushButton", "PushButton", "PushButton"}); }
    void connects_nothing() { check_no_connections<Ui>(); }
    void resizing_moves_nothing() {
        check_fixed_children<Ui>({"plainTextEdit", "btn1", "btn2", "btn3"});
    }
};

void TestSharedForm::widgets_data() {
    widget_columns();
    // The sheet gives every button the blue face and the grey one when disabled; the buttons' own
    // sheets are empty, so these two rules decide their faces.
    row("Form", "QWidget",
        {{"size", QSize(450, 281)},
         {"minimumSize", QSize(0, 0)},
         {"maximumSize", QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)},
         {"ownFont", false},
         {"windowTitle", "Form"},
         {"styleSheet",
          "QPushButton {background-color:rgb(88, 144, 199);}\nQPushButton:disabled "
          "{background-color:rgb(192, 191, 188);}"},
         {"children", QStringList{"plainTextEdit", "btn1", "btn2", "btn3"}}});
    row("plainTextEdit", "QPlainTextEdit",
        {{"geometry", QRect(10, 20, 331, 241)},
         {"readOnly", false},
         {"plainText", ""},
         {"ownFont", false}});
    // The buttons stand 60 px apart at x 350, just right of the text edit, which ends at x 340.
    const int ys[] = {70, 130, 190};
    const char* const names[] = {"btn1", "btn2", "btn3"};
    // Each pass adds one row; the three buttons share width, height, text and an empty sheet, so
    // only the name and the y differ.
    for (int i = 0; i < 3; ++i)
        row(names[i], "QPushButton",
            {{"geometry", QRect(350, ys[i], 89, 25)},
             {"enabled", true},
             {"text", "PushButton"},
             {"toolTip", ""},
             {"styleSheet", ""}});
}

FORM_TEST_MAIN(TestSharedForm)
#include "shared_form_test.moc"
