#pragma once

// The ends of the station's programs that it did not ask for (and the robot commands that
// fail), gathered in one notice until the user closes it or clear() is called. Each report
// adds its text; the notice gives one first step: that of its weightiest report (the first of
// them when several weigh the same). The title is the reports' own when they share one, else
// `mixed_title`.

#include <QPointer>
#include <QString>

#include <vector>

class QMessageBox;
class QWidget;

namespace station {

class ProgramEndsNotice {
public:
    // How much a first step weighs: a lost simulator's restart outweighs every other step.
    enum class Weight { none, view, retry, restart };
    struct Report {
        QString title, text, first_step;
        Weight weight = Weight::none;
    };

    ProgramEndsNotice(QString name, QString mixed_title);
    void add(QWidget* parent, const Report& report);
    void clear();

    // The notice's title and text for `reports` (oldest first).
    static QString title_of(const std::vector<Report>& reports, const QString& mixed_title);
    static QString text_of(const std::vector<Report>& reports);

private:
    const QString name, mixed_title;
    std::vector<Report> reports;
    QPointer<QMessageBox> box;
    bool box_shown = false;
};

}  // namespace station
