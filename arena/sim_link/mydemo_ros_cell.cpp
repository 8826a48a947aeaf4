// The robot's cell entries on the GUI thread: heading, walls, the cell report, the start,
// goal and scoring-point events, the wall indicator and the cell log.
#include <QScrollBar>

#include "common/guard.h"
#include "menus/form_texts.h"
#include "telemetry/cell_events.h"
#include "telemetry/cell_report.h"
#include "telemetry/heading.h"
#include "telemetry/walls.h"
#include "window/mydemo.h"

// Raises the events of a cell entered at the time its odometry came, and marks its scoring
// points. Its walls are shown later, by ros_mouse_calculate.
void Mydemo::ros_mouse_cell_entered(const telemetry::CellEntry& entry) {
    common::guard("ros_mouse_cell_entered", [&] {
        // The events read the cell's texts only.
        ros_mouse_cell_events(telemetry::cell_report(entry.cell, dir, {}), entry.at);
        ros_mouse_cell_points(entry.cell);
    });
    robot_link->raised(entry.number);
}

// Shows the entries whose events have been raised and whose scan has come, in order, each
// with its own heading and walls; waits for the others.
void Mydemo::ros_mouse_calculate() {
    common::guard("ros_mouse_calculate", [&] {
        for (const telemetry::CellEntry& entry : robot_link->take_ready()) {
            dir = telemetry::heading_code(entry.yaw, dir);
            if (entry.beams) {
                ros_mouse_walls_of(*entry.beams);
            } else {
                ros_mouse_walls();  // no scan at the new pose came: the latest one
            }
            common::guard("ros_mouse_custom_analysis", [&] {
                ros_mouse_cell_show(
                    telemetry::cell_report(entry.cell, dir, mouse_block.toStdString()));
            });
        }
    });
}

void Mydemo::ros_mouse_walls() {
    telemetry::BeamRanges beams;
    beams.f = plot_current_f;
    beams.r = plot_current_r;
    beams.l = plot_current_l;
    ros_mouse_walls_of(beams);
}

void Mydemo::ros_mouse_walls_of(const telemetry::BeamRanges& beams) {
    mouse_block =
        QString::fromStdString(telemetry::robot_wall_string(dir, beams.f, beams.r, beams.l));
}

void Mydemo::ros_mouse_custom_analysis(const QString& data) {
    common::guard("ros_mouse_custom_analysis", [&] {
        const telemetry::CellReport report = telemetry::parse_cell_report(data.toStdString());
        ros_mouse_cell_events(report, timer_clock.now());
        ros_mouse_cell_points(telemetry::report_cell(report));
        ros_mouse_cell_show(report);
    });
}

void Mydemo::ros_mouse_cell_events(const telemetry::CellReport& report, double at) {
    if (telemetry::is_start_line(report)) {
        const int next = telemetry::next_start_flag(timer_startsignal_flag);
        emit startsignal(telemetry::carried_start_flag(timer_startsignal_flag), at);
        timer_startsignal_flag = next;
    }
    if (telemetry::is_goal(report)) emit endsignal(at);
}

void Mydemo::ros_mouse_cell_points(const telemetry::Cell& cell) {
    const std::pair<int, int> here{cell.x, cell.y};
    const struct {
        const std::pair<int, int>& point;
        QLabel* label;
        int& flag;
    } points[] = {{score1, score_label_1, score1_flag},
                  {score2, score_label_2, score2_flag},
                  {score3, score_label_3, score3_flag},
                  {score4, score_label_4, score4_flag}};
    for (const auto& p : points) {
        if (p.point != here) continue;
        p.label->setStyleSheet(QString::fromLatin1(station::point_reached_style));
        p.flag = 1;
    }
}

void Mydemo::ros_mouse_cell_show(const telemetry::CellReport& report) {
    if (const auto picture = telemetry::heading_picture(report.heading)) {
        const QPixmap* pixmaps[] = {&pixmap_up, &pixmap_right, &pixmap_bottom, &pixmap_left};
        mouse_label_walls->setPixmap(*pixmaps[static_cast<int>(*picture)]);
    }
    mouse_label_walls->setStyleSheet(
        QString::fromStdString(station::wall_indicator_style(report.walls)));
    mouse_plaintext_walls->appendPlainText(
        QString::fromStdString(telemetry::cell_log_line(report)));
    // The log follows the robot: the newest entry in view, also after the user scrolled.
    QScrollBar* const bar = mouse_plaintext_walls->verticalScrollBar();
    bar->setValue(bar->maximum());
}
