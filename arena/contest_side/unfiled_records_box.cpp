/*
 * At window close, keeps asking the user about score records that are in neither file. Each round
 * refiles the records, then shows a modal box with the count, the reasons and the records' full
 * text. The round ends with a closing answer, a stay-open answer or another try.
 */
#include "contest_side/unfiled_records_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <vector>

#include "contest_side/score_uploads.h"
#include "evalclient/score_upload.h"
#include "screens/box_place.h"

namespace station {

namespace {

// retry is 2 and close_anyway 3, so neither equals QDialog::Accepted (1) or Rejected (0). Esc
// yields Rejected, which means stay open.
enum Choice { dismissed = QDialog::Rejected, retry = 2, close_anyway };

// Over its window, placed as the station's other boxes are.
class UnfiledRecordsBox : public QDialog {
public:
    UnfiledRecordsBox(QWidget* window, const QString& text, const QString& records)
        : QDialog(window) {
        setObjectName(QStringLiteral("unfiled_records_box"));
        setWindowTitle(QStringLiteral("成绩记录没有保存"));
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        auto* said = new QLabel(text);
        said->setWordWrap(true);
        said->setTextFormat(Qt::PlainText);
        said->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(said);
        auto* full = new QPlainTextEdit(records);
        full->setObjectName(QStringLiteral("unfiled_records_text"));
        full->setReadOnly(true);
        full->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        full->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(full, 1);
        auto* buttons = new QDialogButtonBox;
        QPushButton* again =
            buttons->addButton(QStringLiteral("重试"), QDialogButtonBox::AcceptRole);
        again->setObjectName(QStringLiteral("retry"));
        again->setDefault(true);
        QPushButton* anyway =
            buttons->addButton(QStringLiteral("仍然关闭"), QDialogButtonBox::DestructiveRole);
        anyway->setObjectName(QStringLiteral("close_anyway"));
        // The buttons end the box with their own codes; the button box's accepted signal is never
        // used.
        connect(again, &QPushButton::clicked, this, [this] { done(retry); });
        connect(anyway, &QPushButton::clicked, this, [this] { done(close_anyway); });
        layout->addWidget(buttons);
        if (QScreen* screen = window ? window->screen() : nullptr)
            resize(QSize(620, 460).boundedTo(screen->availableGeometry().size() * 9 / 10));
        screens::keep_box_clear(*this);
    }
};

}  // namespace

bool let_unfiled_records_go(QWidget* window, ScoreUploads& uploads) {
    for (;;) {
        std::string problems;
        // Each round files again first, so the box shows only what is still left then, with that
        // round's problems.
        const std::vector<evalclient::ScoreEntry> nowhere = uploads.file_again(problems);
        if (nowhere.empty()) return true;
        std::vector<const evalclient::ScoreEntry*> shown;
        // The pointers point into nowhere, which outlives the box of the same round.
        for (const evalclient::ScoreEntry& e : nowhere) shown.push_back(&e);
        UnfiledRecordsBox box(
            window,
            QString::fromStdString(evalclient::score_unfiled_close_text(
                nowhere.size(), uploads.outbox_name(), problems)),
            QString::fromStdString(evalclient::score_records_full_text(shown)).trimmed());
        const int choice = box.exec();
        if (choice == close_anyway) return true;
        // Any other result, such as Esc, keeps the window open.
        if (choice != retry) return false;
    }
}

}  // namespace station
