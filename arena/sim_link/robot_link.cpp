/*
 * Holds the robot link's state apart from the window: cell entries waiting for a scan, and the
 * accounting of dropped sensor messages. entered, scanned and dropped are called from the spin
 * thread and hand their data to telemetry::CellEntries and telemetry::DroppedReadings. On the GUI
 * thread, take_ready returns the entries that are ready and re-arms a single-shot timer whose
 * timeout emits wait_over. A 500 ms timer writes the drop lines that were held back and keeps the
 * red drops label current.
 */
#include "sim_link/robot_link.h"

#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/guard.h"

namespace station {

namespace {
constexpr int drops_tick_ms = 500;
constexpr int drops_quiet_ticks = 6;  // the label goes 3 s after the last drop
}  // namespace

// The label is parented to `label_parent`, which deletes it; RobotLink never does.
RobotLink::RobotLink(QWidget* label_parent) : drops_label_(new QLabel(label_parent)) {
    cell_wait_timer_.setSingleShot(true);
    connect(&cell_wait_timer_, &QTimer::timeout, this, &RobotLink::wait_over);
    drops_label_->setObjectName(QStringLiteral("ros_label_drops"));
    drops_label_->setGeometry(240, 952, 390, 24);
    drops_label_->setStyleSheet(QStringLiteral("color: #c00000;"));
    drops_label_->hide();
    drops_timer_.setInterval(drops_tick_ms);
    connect(&drops_timer_, &QTimer::timeout, this,
            [this] { common::guard("ros_drops_update", [this] { drops_tick(); }); });
    drops_timer_.start();
}

// Writes whatever DroppedReadings still holds back, so no drop count is lost at shutdown.
RobotLink::~RobotLink() { spin_ended(); }

telemetry::CellEntry RobotLink::entered(const telemetry::Cell& cell, double yaw, double at,
                                        std::int64_t stamp) {
    return cell_entries_.entered({cell, yaw, at, {}}, stamp, telemetry::CellEntries::Clock::now());
}

bool RobotLink::scanned(std::int64_t stamp, const telemetry::BeamRanges& beams) {
    return cell_entries_.scanned(stamp, beams);
}

void RobotLink::dropped(const char* topic, const std::string& reason) {
    // `drop` returns a line only when one is due, which keeps a burst of bad messages from
    // flooding standard error.
    if (const auto line = drops_.drop(topic, reason)) write({*line});
}

void RobotLink::spin_ended() { write(drops_.rest()); }

void RobotLink::raised(std::uint64_t number) { cell_events_raised_ = number; }

std::vector<telemetry::CellEntry> RobotLink::take_ready() {
    using Clock = telemetry::CellEntries::Clock;
    std::vector<telemetry::CellEntry> ready =
        cell_entries_.take_ready(Clock::now(), cell_events_raised_);
    // The timer is re-armed only while an entry still waits. The time left is rounded up so
    // wait_over does not come early, with at least 1 ms: 2.3 ms left gives 3, and a deadline
    // already passed gives 1.
    if (const auto deadline = cell_entries_.next_deadline()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        cell_wait_timer_.start(std::max<int>(1, static_cast<int>(left.count())));
    }
    return ready;
}

void RobotLink::drops_tick() {
    write(drops_.due());  // the count that a burst that has ended held back
    const std::uint64_t total = drops_.total();
    // With no new drops, consecutive quiet ticks are counted, and the label hides after six of
    // them; any new drop resets the count and updates the text.
    if (total == drops_shown_) {
        if (drops_label_->isVisible() && ++drops_quiet_ticks_ >= drops_quiet_ticks)
            drops_label_->hide();
        return;
    }
    drops_shown_ = total;
    drops_quiet_ticks_ = 0;
    drops_label_->setText(
        QStringLiteral("已丢弃 %1 条无法使用的传感器消息，原因见终端输出").arg(total));
    drops_label_->show();
}

void RobotLink::write(const std::vector<std::string>& lines) const {
    // Each line is prefixed with the program's name, in the same form as other errors on standard
    // error.
    for (const std::string& line : lines)
        std::fprintf(stderr, "%s: %s\n", common::program_name().c_str(), line.c_str());
}

}  // namespace station
