// The upload and download dialog form.
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialog_checks.h"
#include "forms/submit_form.h"

using namespace form_checks;
using Ui = form_submit::Ui_Form;

class TestSubmitForm : public QObject {
    Q_OBJECT
private slots:
    void widgets_data();
    void widgets() { check_row<Ui>(); }
    void window_name() { check_window_name<Ui>(); }
    // The title and the two button labels are the only texts, since the text edit starts empty.
    void texts() { check_texts<Ui>({"Form", "Upload", "Download"}); }
    void connects_nothing() { check_no_connections<Ui>(); }
    void resizing_moves_nothing() {
        check_fixed_children<Ui>({"plainTextEdit", "btn_upload", "btn_download"});
    }
    void focus_follows_creation_order() {
        Built<Ui> b;
        const QStringList order{"plainTextEdit", "btn_upload", "btn_download"};
        // The names are given in reverse, so the comparison holds only if the result follows the
        // window's own focus chain and not the order of the list passed in.
        QCOMPARE(focus_order(&b.window, {"btn_download", "btn_upload", "plainTextEdit"}), order);
    }
};

void TestSubmitForm::widgets_data() {
    widget_columns();
    const int Min = QSizePolicy::Minimum;
    row("Form", "QWidget",
        {{"size", QSize(450, 281)},
         {"minimumSize", QSize(0, 0)},
         {"ownFont", false},
         {"windowTitle", "Form"},
         {"styleSheet", "QPushButton {background-color:rgb(88, 144, 199);}"},
         {"children", QStringList{"plainTextEdit", "btn_upload", "btn_download"}}});
    // readOnly is false so that typed text reaches the edit; it spans x 10 to 340 and y 20 to 260.
    row("plainTextEdit", "QPlainTextEdit",
        {{"geometry", QRect(10, 20, 331, 241)},
         {"readOnly", false},
         {"plainText", ""},
         {"styleSheet", ""},
         {"toolTip", ""}});
    // Both buttons sit at x 350, right of the text edit, at y 90 and 170 with the same 89 by 31
    // size.
    row("btn_upload", "QPushButton",
        {{"geometry", QRect(350, 90, 89, 31)},
         {"hpolicy", Min},
         {"vpolicy", Min},
         {"enabled", true},
         {"text", "Upload"},
         {"styleSheet", ""}});
    row("btn_download", "QPushButton",
        {{"geometry", QRect(350, 170, 89, 31)},
         {"hpolicy", Min},
         {"vpolicy", Min},
         {"enabled", true},
         {"text", "Download"},
         {"styleSheet", ""}});
}

FORM_TEST_MAIN(TestSubmitForm)
#include "submit_form_test.moc"
