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
#include "menus/notice_place.h"

namespace station {

namespace {

enum Choice { dismissed = QDialog::Rejected, retry = 2, close_anyway };

// Over its window, on the screen's free area, placed as the station's other boxes are.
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
        connect(again, &QPushButton::clicked, this, [this] { done(retry); });
        connect(anyway, &QPushButton::clicked, this, [this] { done(close_anyway); });
        layout->addWidget(buttons);
        if (QScreen* screen = window ? window->screen() : nullptr)
            resize(QSize(620, 460).boundedTo(screen->availableGeometry().size() * 9 / 10));
    }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = window ? window->screen() : this->screen();
        if (!screen) return;
        std::vector<QRect> areas = {screen->availableGeometry()};
        for (QScreen* other : screen->virtualSiblings())
            if (other != screen) areas.push_back(other->availableGeometry());
        const QSize frame = frameGeometry().size();
        const QPoint wanted =
            window ? window->frameGeometry().center() - QPoint(frame.width(), frame.height()) / 2
                   : areas.front().topLeft();
        move(notice_place(frame, wanted, areas, {}));
    }
};

}  // namespace

bool let_unfiled_records_go(QWidget* window, ScoreUploads& uploads) {
    for (;;) {
        std::string problems;
        const std::vector<evalclient::ScoreEntry> nowhere = uploads.file_again(problems);
        if (nowhere.empty()) return true;
        std::vector<const evalclient::ScoreEntry*> shown;
        for (const evalclient::ScoreEntry& e : nowhere) shown.push_back(&e);
        UnfiledRecordsBox box(
            window,
            QString::fromStdString(evalclient::score_unfiled_close_text(
                nowhere.size(), uploads.outbox_name(), problems)),
            QString::fromStdString(evalclient::score_records_full_text(shown)).trimmed());
        const int choice = box.exec();
        if (choice == close_anyway) return true;
        if (choice != retry) return false;
    }
}

}  // namespace station
