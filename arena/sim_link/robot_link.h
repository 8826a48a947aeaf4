#pragma once

// The robot link's own state beside the robot-state members of the main window: the cells
// that the robot entered, each waiting for a laser scan taken at its new pose, and the sensor
// messages dropped as unusable, written on standard error and said by a label in the window.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/cell_entries.h"
#include "telemetry/reading_checks.h"

class QLabel;
class QWidget;

namespace station {

class RobotLink : public QObject {
    Q_OBJECT

public:
    // The label of the dropped readings goes on `label_parent`, hidden until drops come.
    explicit RobotLink(QWidget* label_parent);
    // Writes the drops still held back.
    ~RobotLink() override;

    // Spin thread (or any one thread at a time).
    // The robot entered `cell` by an odometry message stamped `stamp` (nanoseconds) and
    // received at `at` (seconds of the contest clock), with this shifted yaw.
    telemetry::CellEntry entered(const telemetry::Cell& cell, double yaw, double at,
                                 std::int64_t stamp);
    // A scan came with these beams; true when it lets an entry be shown.
    bool scanned(std::int64_t stamp, const telemetry::BeamRanges& beams);
    // A message on `topic` was dropped; its line goes to standard error when one is due.
    void dropped(const char* topic, const std::string& reason);
    // Any thread: the spin has ended; the drops held back are written now.
    void spin_ended();

    // GUI thread.
    // The start and goal events of entry `number` have been raised.
    void raised(std::uint64_t number);
    // The entries to show now, oldest first, each once; the wait for the rest is armed, and
    // wait_over() comes when it ends.
    std::vector<telemetry::CellEntry> take_ready();
    std::uint64_t dropped_total() const { return drops_.total(); }

signals:
    void wait_over();

private:
    void drops_tick();
    void write(const std::vector<std::string>& lines) const;

    telemetry::CellEntries cell_entries_;
    QTimer cell_wait_timer_;
    std::uint64_t cell_events_raised_ = 0;

    telemetry::DroppedReadings drops_;
    QLabel* drops_label_;  // belongs to its parent
    QTimer drops_timer_;
    std::uint64_t drops_shown_ = 0;
    int drops_quiet_ticks_ = 0;
};

}  // namespace station
