/*
 * Builds the six top-level dialog widgets from their forms. The maze maker's path label also
 * shrinks its font or elides text in the middle to stay on one line.
 */
#include "menus/dialogs.h"

#include <QFontMetrics>

Modelpath::Modelpath() : QWidget(nullptr) { setupUi(this); }
Rules::Rules() : QWidget(nullptr) { setupUi(this); }
Scores::Scores() : QWidget(nullptr) { setupUi(this); }
Common::Common() : QWidget(nullptr) { setupUi(this); }
MazeMake::MazeMake() : QWidget(nullptr) {
    setupUi(this);
    // The form's font is kept so that each call starts again from it, not from a size shrunk
    // earlier.
    label_font = label_path->font();
}

void MazeMake::show_in_label(const QString& text, const QString& tool_tip) {
    QFont font = label_font;
    label_path->setText(text);
    // Steps of half a point: a 12-point font tries 12, 11.5, and so on down to 8, stopping at the
    // first size whose size hint fits.
    for (qreal size = font.pointSizeF(); size >= 8; size -= 0.5) {
        font.setPointSizeF(size);
        label_path->setFont(font);
        if (label_path->sizeHint().width() <= label_path->width()) break;
    }
    const bool cut = label_path->sizeHint().width() > label_path->width();
    if (cut)
        label_path->setText(QFontMetrics(font).elidedText(
            text, Qt::ElideMiddle, label_path->contentsRect().width() - 2 * label_path->margin()));
    // A text cut short is kept whole in the tool tip, unless the caller gives one.
    label_path->setToolTip(tool_tip.isEmpty() && cut ? text : tool_tip);
}
Upload::Upload() : QWidget(nullptr) { setupUi(this); }
