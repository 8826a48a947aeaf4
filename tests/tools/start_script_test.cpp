// tools/start.sh stopped by a signal: it passes the signal to the station and ends with the
// station's own status, however soon the station exits. What it finds at base_server on this
// machine: nothing listening, a server that answers, a program that holds the port and never
// answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "script_sandbox.h"

namespace {

struct StopCase {
    const char* name;
    int signal;           // sent to the script
    const char* on_term;  // what the station does on SIGTERM
    int status;           // the script's expected exit status
};

const StopCase stop_cases[] = {
    {"TermStationEndsAtOnce", SIGTERM, "exit 0", 0},
    // The script is held still until the station has ended: it then finds the station gone.
    {"TermStationEndsBeforeTheScriptLooks", SIGTERM, "kill -STOP $PPID; exit 0", 0},
    {"IntStationEndsAtOnce", SIGINT, "exit 0", 0},
    {"TermStationTakesASecond", SIGTERM, "sleep 1; exit 0", 0},
    {"TermStationFails", SIGTERM, "exit 3", 3},
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StartScriptStop : public testing::TestWithParam<StopCase> {};

TEST_P(StartScriptStop, EndsWithTheStationsStatus) {
    const StopCase& c = GetParam();
    // Twice: the station may end before or after the script looks again.
    for (int run = 0; run < 2; ++run) {
        ScriptSandbox box;
        box.write("project/tools/setup.sh", "exit 0\n");
        box.write("project/tools/build.sh", "exit 0\n");
        box.write("project/config.ini", "[base]\nbase_server = http://192.0.2.1:1\n");
        // The station: says it runs, then waits in a builtin, which a signal interrupts.
        box.write("project/build/bin/arena",
                  QByteArray("#!/usr/bin/env bash\ntrap '") + c.on_term +
                      "' TERM\ntrap 'touch \"$0.ended\"' EXIT\ntouch \"$0.ready\"\nwhile :; do "
                      "sleep 0.05 & wait $!; done\n");
        QFile::setPermissions(box.path("project/build/bin/arena"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess script;
        box.start(script, "start.sh", {"alice"});
        ASSERT_TRUE(script.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(box.path("project/build/bin/arena.ready")) && clock.elapsed() < 20000)
            QThread::msleep(10);
        ASSERT_TRUE(QFile::exists(box.path("project/build/bin/arena.ready")))
            << script.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(script.processId()), c.signal), 0);
        // A script that the station stopped goes on once the station is gone.
        clock.restart();
        while (!script.waitForFinished(20) && clock.elapsed() < 20000)
            if (QFile::exists(box.path("project/build/bin/arena.ended")))
                ::kill(pid_t(script.processId()), SIGCONT);
        ASSERT_EQ(script.state(), QProcess::NotRunning) << "run " << run;
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit) << "run " << run;
        EXPECT_EQ(script.exitCode(), c.status)
            << "run " << run << ": " << script.readAllStandardError().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StartScriptStop, testing::ValuesIn(stop_cases),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// A port on 127.0.0.1 held by this test: bound only (nothing listens), listening without ever
// taking a connection, or served by a thread that answers every request with 404.
class Port {
public:
    enum Kind { closed, silent, answering };
    explicit Port(Kind kind) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (kind != closed && ::listen(fd_, 16) != 0))
            throw std::runtime_error("cannot hold a port on 127.0.0.1");
        number_ = ntohs(address.sin_port);
        if (kind == answering) server_ = std::thread([this] { serve(); });
    }
    ~Port() {
        done_ = true;
        if (server_.joinable()) server_.join();
        ::close(fd_);
    }
    int number() const { return number_; }

private:
    void serve() {
        while (!done_) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            char request[4096];
            (void)!::read(client, request, sizeof request);
            const char reply[] =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n";
            (void)!::write(client, reply, sizeof reply - 1);
            ::close(client);
        }
    }
    int fd_;
    int number_ = 0;
    std::atomic<bool> done_{false};
    std::thread server_;
};

// The sandbox's project, set up and built already, its settings naming `base_server`.
void set_up_and_built(const ScriptSandbox& box, const QString& base_server) {
    box.write("project/tools/setup.sh", "exit 0\n");
    box.write("project/tools/build.sh", "exit 0\n");
    box.write("project/config.ini", ("[system]\nbase_server = " + base_server + "\n").toUtf8());
}

struct ProbeCase {
    const char* name;
    Port::Kind port;
    bool stand_in;      // start.sh starts the stand-in evaluation server
    const char* out;    // a line that start.sh writes on standard output, or ""
    const char* error;  // and on standard error, or ""
};

const ProbeCase probe_cases[] = {
    {"NothingListens", Port::closed, true, "evaluation server stand-in on", ""},
    {"AServerAnswers", Port::answering, false, "answers: the station uses it", ""},
    {"AProgramHoldsThePortSilently", Port::silent, false, "",
     "but did not answer within 3 s (curl: (28) "},
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class StartScriptServer : public testing::TestWithParam<ProbeCase> {};

// The station starts in every case and the script ends with its status (also after a stand-in
// server that ended at once); a second server never goes on a port that is held.
TEST_P(StartScriptServer, StartsTheStandInOnlyWhereNothingListens) {
    const ProbeCase& c = GetParam();
    Port port(c.port);
    const QString base = QString("http://127.0.0.1:%1").arg(port.number());
    ScriptSandbox box;
    set_up_and_built(box, base);
    // The stand-in server starts in the background and ends with the script: the station waits
    // for its call, so that it is logged before the script's end stops it.
    // It writes what it was told of the stand-in.
    box.program("project/build/bin/arena",
                QByteArray("echo \"${ARENA_STAND_IN_SERVER-unset}\" >stand_in.txt\n") +
                    (c.stand_in ? "for i in $(seq 200); do grep -q '^evalserver' \"$TESTBIN_LOG\" "
                                  "&& break; sleep 0.05; done\nexit 3\n"
                                : "exit 3\n"));
    box.program("project/build/bin/evalserver", "exit 0\n");
    const ScriptRun r = box.run("start.sh", {"alice"});
    ASSERT_EQ(r.exit_code, 3) << r.err.toStdString();
    QStringList expected;
    if (c.stand_in)
        expected << QString("evalserver\t--port\t%1\tbuild/evaldata").arg(port.number());
    expected << "arena\talice";
    QStringList calls = box.calls();  // in either order
    calls.sort();
    expected.sort();
    EXPECT_EQ(calls, expected) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    QFile told(box.path("project/stand_in.txt"));
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    EXPECT_EQ(told.readAll(), (c.stand_in ? base : QString()).toUtf8() + "\n");
    if (*c.error) {
        EXPECT_TRUE(r.err.contains("something listens on " + base)) << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QString("End the program that holds port %1").arg(port.number())))
            << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Probe, StartScriptServer, testing::ValuesIn(probe_cases),
                         [](const testing::TestParamInfo<ProbeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

QByteArray start_time_of_this_process() {
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly)) return QByteArray();
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

struct OtherStationCase {
    const char* name;
    const char* holder;  // the lock file's first line: "self" for this process as it is
    const char* folder;  // the holder's project folder: "other" or "project" (this one)
    bool same_base;      // the holder's config.ini names this base_server
    bool refused;        // start.sh stops before it starts anything
};

const OtherStationCase other_station_cases[] = {
    {"AnotherFolderSendsThere", "self", "other", true, true},
    {"AnotherFolderSendsElsewhere", "self", "other", false, false},
    {"ThisFolder", "self", "project", true, false},
    // The lock of a station that has ended, whose process id this process has now.
    {"TheHolderHasEnded", "ended", "other", true, false},
};

void PrintTo(const OtherStationCase& c, std::ostream* out) { *out << c.name; }

class StartScriptOtherStation : public testing::TestWithParam<OtherStationCase> {};

// A stand-in is started for the script's own station only: never where a running station of
// another folder sends its records (its records would go into this folder's data, and this
// station's into a stand-in of that one), and then nothing is started and the script says how
// to give this folder its own address.
TEST_P(StartScriptOtherStation, StartsAStandInOnlyForItsOwnStation) {
    const OtherStationCase& c = GetParam();
    Port port(Port::closed);
    const QString base = QString("http://127.0.0.1:%1").arg(port.number());
    ScriptSandbox box;
    set_up_and_built(box, base + "/");
    box.write("other/config.ini",
              ("[system]\nbase_server = " + (c.same_base ? base : base + "1") + "\n").toUtf8());
    box.write("locks/arena-domain-7.lock", "1\n/nowhere\n");  // not a port's: not looked at
    const QString folder = QFileInfo(box.path(c.folder)).canonicalFilePath();
    const QByteArray holder =
        QByteArray::number(qint64(::getpid())) + " " +
        (QByteArray(c.holder) == "self" ? start_time_of_this_process() : QByteArray("1"));
    box.write("locks/arena-simulator-23001.lock", holder + "\n" + folder.toUtf8() + "\n");
    box.set_env("ARENA_TEST_ONLY_LOCK_DIR", box.path("locks"));
    box.program("project/build/bin/arena",
                "for i in $(seq 200); do grep -q '^evalserver' \"$TESTBIN_LOG\" && break; "
                "sleep 0.05; done\nexit 3\n");
    box.program("project/build/bin/evalserver", "exit 0\n");
    const ScriptRun r = box.run("start.sh", {"alice"});
    if (c.refused) {
        EXPECT_EQ(r.exit_code, 1) << r.err.toStdString();
        EXPECT_EQ(box.calls(), QStringList()) << r.err.toStdString();
        for (const QString& part :
             {QString("the station (process %1) in %2 sends its score records to %3 too")
                  .arg(::getpid())
                  .arg(folder, base),
              QString("sed -i 's|^base_server[[:space:]]*[=:].*|base_server = "
                      "http://127.0.0.1:%1|' config.ini")
                  .arg(port.number() + 1)})
            EXPECT_TRUE(r.err.contains(part)) << part.toStdString() << "\n" << r.err.toStdString();
    } else {
        EXPECT_EQ(r.exit_code, 3) << r.err.toStdString();
        QStringList calls = box.calls();
        calls.sort();
        EXPECT_EQ(
            calls,
            QStringList({"arena\talice",
                         QString("evalserver\t--port\t%1\tbuild/evaldata").arg(port.number())}))
            << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Stations, StartScriptOtherStation, testing::ValuesIn(other_station_cases),
                         [](const testing::TestParamInfo<OtherStationCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
