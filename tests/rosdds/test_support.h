#pragma once

// Helpers of the rosdds and camera tests: waiting for an event, and programs run by a test.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "../support/test_env.h"

namespace test_support {

// Polls `pred` until it holds; false after `timeout`.
template <class Pred>
bool wait_for(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A program of the build (in ARENA_BIN_DIR) run by a test with a domain id of its own;
// killed by its id when the test ends before it does, and by the system when the test
// process dies.
class TestProcess {
public:
    TestProcess(const char* program, const QStringList& args, int domain,
                const std::vector<const char*>& unset = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ROS_DOMAIN_ID", QString::number(domain));
        for (const char* name : unset) env.remove(name);
        proc_.setProcessEnvironment(env);
        proc_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        proc_.start(QString::fromStdString(arena_env("ARENA_BIN_DIR")) + "/" + program, args);
        started_ = proc_.waitForStarted(10000);
    }
    ~TestProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool started() const { return started_; }
    bool running() const { return proc_.state() == QProcess::Running; }
    bool finish(int ms = 20000) { return proc_.waitForFinished(ms); }
    int exit_code() const { return proc_.exitCode(); }
    // All standard output so far.
    std::string out() { return (out_ += proc_.readAllStandardOutput().toStdString()); }
    std::string err() { return (err_ += proc_.readAllStandardError().toStdString()); }
    void interrupt() { ::kill(static_cast<pid_t>(proc_.processId()), SIGINT); }
    // Writes `text` to the program's standard input.
    void input(const std::string& text) {
        proc_.write(text.data(), static_cast<qint64>(text.size()));
        proc_.waitForBytesWritten(10000);
    }
    bool wait_for_output(const std::string& text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (out().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            proc_.waitForReadyRead(100);
        }
        return true;
    }

private:
    QProcess proc_;
    bool started_ = false;
    std::string out_, err_;
};

}  // namespace test_support
