/*
 * Sets Qt's process-wide substitutes for "Ubuntu Mono", replacing the list only when it differs
 * from the wanted one, so a repeated call changes nothing.
 */
#include "window/form_fonts.h"

#include <QFont>
#include <QStringList>

namespace station {

void map_form_fonts() {
    const QString cell_log = QStringLiteral("Ubuntu Mono");
    const QStringList substitutes{QStringLiteral("Inconsolata"), QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("Noto Sans Mono CJK SC")};
    if (QFont::substitutes(cell_log) != substitutes) {
        QFont::removeSubstitutions(cell_log);
        QFont::insertSubstitutions(cell_log, substitutes);
    }
}

}  // namespace station
