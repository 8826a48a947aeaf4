/*
 * Shows a one-line notice in a red plain-text label that is looked up by object name on each call.
 * The label is made on the first call with a non-empty line, so its place and width are fixed by
 * the logo and upload button at that moment. After that it is reused.
 */
#include "contest_side/score_waiting_line.h"

#include <QLabel>
#include <QString>

namespace station {

void show_score_waiting(QWidget* content, const QString& line, const QString& detail) {
    const QString name = QStringLiteral("score_waiting_line");
    auto* label = content->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    // With no label yet, an empty line needs nothing, so no label is made just to be hidden.
    if (!label && line.isEmpty()) return;
    if (!label) {
        const QWidget* logo = content->findChild<QWidget*>(QStringLiteral("label_logo"));
        const QWidget* upload = content->findChild<QWidget*>(QStringLiteral("control_btn_upload"));
        if (!logo || !upload) return;
        label = new QLabel(content);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));
        // Left edge 8 pixels past the logo and top 2 below the upload button. The width runs to 10
        // pixels short of the content's right edge, and the height is one text line plus 2.
        const int left = logo->geometry().right() + 8;
        const int top = upload->geometry().bottom() + 2;
        label->setGeometry(left, top, content->width() - 10 - left,
                           label->fontMetrics().height() + 2);
    }
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, label->width()));
    label->setToolTip(detail.isEmpty() ? line : line + QStringLiteral("\n") + detail);
    label->setVisible(!line.isEmpty());
}

}  // namespace station
