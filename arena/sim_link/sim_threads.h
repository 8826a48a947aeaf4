#pragma once

// The simulation link's worker threads: the command thread (one robot-model command at a
// time), the clean-up thread (the kill list) and the ROS 2 spin thread.

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class QProcess;

namespace rosdds {
class Node;
}

// Runs one command (program first, then its arguments; no shell) in the working directory,
// its output and errors going to the station's own, and ends when the command has ended.
// A command given a retry time is run again, every half second, while it fails (ends with
// a status other than 0) and that time has not passed: the simulator may not answer yet.
// A command that still fails, or cannot be started, is reported by `failed`.
class Thread_gazebo_temp : public QThread {
    Q_OBJECT

public:
    ~Thread_gazebo_temp() override;

    void setcmd(const QStringList& cmd, int retry_ms = 0);
    // Ends a running command at once (its process is killed) and waits until the thread
    // has ended. Does nothing when the thread does not run.
    void end_command();

signals:
    // The command (as set) and what went wrong: the tool's last error lines or its status.
    void failed(const QStringList& cmd, const QString& why);

protected:
    void run() override;

private:
    QMutex mutex;
    QStringList cmd;
    int retry_ms = 0;
    std::atomic<bool> stop{false};
};

// Runs the clean-up's kill list, each command waited for before the next.
class Thread_clear : public QThread {
    Q_OBJECT

public:
    ~Thread_clear() override;

protected:
    void run() override;
};

// Spins the station's node: its subscriptions' callbacks run on this thread. A callback's
// failure ends the spin and the thread, with the error on standard error.
class Thread_ros : public QThread {
    Q_OBJECT

public:
    // Stops the spin (rosdds::shutdown) and waits for the thread.
    ~Thread_ros() override;

    void setnode(std::shared_ptr<rosdds::Node> node);

protected:
    void run() override;

private:
    QMutex mutex;
    std::shared_ptr<rosdds::Node> node;
};
