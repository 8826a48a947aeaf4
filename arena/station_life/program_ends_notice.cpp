/*
 * Gathers reports of unasked program ends into one message box that is shown again on each add.
 * Reports accumulate until clear() is called or the user closes the box. The title and the single
 * first step are derived from all gathered reports.
 */
#include "station_life/program_ends_notice.h"

#include <QMessageBox>
#include <QStringList>

#include "menus/user_dialogs.h"

namespace station {

ProgramEndsNotice::ProgramEndsNotice(QString group_name, QString mixed)
    : name(std::move(group_name)), mixed_title(std::move(mixed)) {}

void ProgramEndsNotice::add(QWidget* parent, const Report& report) {
    // A box that was shown but is now null has been closed by the user, so the next report starts
    // a fresh list.
    if (box_shown && box.isNull()) reports.clear();  // the user has closed the box
    reports.push_back(report);
    box = show_notice(parent, title_of(reports, mixed_title), text_of(reports), name);
    box_shown = !box.isNull();
}

void ProgramEndsNotice::clear() { reports.clear(); }

QString ProgramEndsNotice::title_of(const std::vector<Report>& reports, const QString& mixed) {
    if (reports.empty()) return QString();
    for (const Report& r : reports)
        if (r.title != reports.front().title) return mixed;
    return reports.front().title;
}

QString ProgramEndsNotice::text_of(const std::vector<Report>& reports) {
    QStringList parts;
    const Report* step = nullptr;
    for (const Report& r : reports) {
        parts << r.text;
        // The strict comparison keeps the earliest report among equal weights. Reports with an
        // empty first step never count.
        if (!r.first_step.isEmpty() && (!step || r.weight > step->weight)) step = &r;
    }
    if (step) parts << step->first_step;
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace station
