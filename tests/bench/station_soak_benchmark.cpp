// A contest day on one station, in this process: the stand-in simulator started STARTS times,
// each start with a contest of its share of RUNS runs by the sample contestant (each run to
// the centre is a score, written and uploaded to the evaluation server stand-in), then Stop and
// Reset, the simulator ended under the station (its notice shown as the user sees it, and
// closed), and the clean-up. Prints the station's memory after every run: the heap in use, the
// part of it that Qt's pixmap cache held (emptied at each sample), the rest, and the resident
// size; it measures and does not judge. Run it under a heap profiler
// (heaptrack build/bin/bench_station_soak 24 5) to see what stays; with SOAK_LIVE=1 it ends at
// once after the day, the station still up, so that what the profiler finds not freed is what
// the station holds then (compare a short day with a long one: heaptrack_print --diff).
//   bench_station_soak [RUNS [STARTS]]   (default 24 runs over 5 starts)

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "contest_side/score_uploads.h"
#include "menus/user_dialogs.h"
#include "server_process.h"
#include "sim_link_setup.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

struct Memory {
    double heap_mib = 0;
    double cache_mib = 0;  // of the heap: Qt's pixmap cache (the style's drawings of widgets)
    double resident_mib = 0;
};

double heap_mib() { return double(mallinfo2().uordblks) / (1 << 20); }

// The pixmap cache is emptied to weigh it: Qt bounds it (QPixmapCache::cacheLimit, 10 MiB by
// default), and what it holds hides what else stays.
Memory memory_now() {
    Memory m;
    m.heap_mib = heap_mib();
    QPixmapCache::clear();
    m.cache_mib = m.heap_mib - heap_mib();
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) m.resident_mib = std::atof(line.c_str() + 6) / 1024;
    return m;
}

void wait_or_fail(const std::function<bool()>& done, int seconds, const char* what) {
    if (!QTest::qWaitFor(done, seconds * 1000))
        throw std::runtime_error(std::string("timed out waiting: ") + what);
}

// The notice of the programs that ended, under `title`, closed with its button as the user
// does.
void close_notice(Mydemo& w, const QString& title) {
    QMessageBox* box = nullptr;
    wait_or_fail(
        [&] {
            box = w.findChild<QMessageBox*>("notice: program ends", Qt::FindDirectChildrenOnly);
            return box && box->isVisible() && box->windowTitle() == title;
        },
        30, "the notice");
    box->button(QMessageBox::Ok)->click();
}

// The contestant for `runs` runs, a little faster than its default.
QByteArray contest_program(int runs) {
    return "import os\n"
           "program = os.path.join(os.environ['ARENA_BIN_DIR'], 'contestant_mouse')\n"
           "os.execv(program, ['python3', 'contest.py', '--runs', '" +
           QByteArray::number(runs) + "', '--speed', '0.5'])\n";
}

struct Sample {
    int run;
    int start;
    Memory memory;
};

void print_memory(const char* when, const Memory& m) {
    std::printf("  %-24s %8.2f %8.2f %8.2f %8.2f\n", when, m.heap_mib, m.cache_mib,
                m.heap_mib - m.cache_mib, m.resident_mib);
}

void print_day(const std::vector<Sample>& samples, const Memory& before, const Memory& after) {
    std::printf("station memory over a contest day, MiB:\n");
    std::printf("  %-24s %8s %8s %8s %8s\n", "", "heap", "pixmaps", "the rest", "resident");
    print_memory("before the first start", before);
    for (const Sample& s : samples) {
        const std::string when =
            "run " + std::to_string(s.run) + " (start " + std::to_string(s.start) + ")";
        print_memory(when.c_str(), s.memory);
    }
    print_memory("after the last clean-up", after);
    if (samples.size() >= 4) {
        // From the middle of the day on, past the first start's warm-up.
        const Memory& a = samples[samples.size() / 2].memory;
        const Memory& b = samples.back().memory;
        const double runs = samples.back().run - samples[samples.size() / 2].run;
        std::printf("  per run from run %-7d %+8.3f %+8.3f %+8.3f %+8.3f\n",
                    samples[samples.size() / 2].run, (b.heap_mib - a.heap_mib) / runs,
                    (b.cache_mib - a.cache_mib) / runs,
                    (b.heap_mib - b.cache_mib - a.heap_mib + a.cache_mib) / runs,
                    (b.resident_mib - a.resident_mib) / runs);
    }
}

void contest_day(int runs, int starts) {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());
    StationFixture f;
    f.write("mazes/maze5.ZLN", open_maze());
    SimLinkSetup sim(f, 95);
    f.set_base_server(server.base());
    station::set_notice_box(nullptr);  // notices as the user sees them
    Mydemo& w = f.start();
    w.show();
    const Memory before = memory_now();

    std::vector<Sample> samples;
    int run = 0;
    for (int start = 1; start <= starts; ++start) {
        const int these = runs / starts + (start <= runs % starts ? 1 : 0);
        f.write("contest.py", contest_program(these));
        w.arena_btn->click();
        wait_or_fail([&] { return w.thread_ros->isRunning() && w.timer_btn_start->isEnabled(); },
                     60, "the simulator's start");
        w.timer_btn_start->click();
        for (int done = 0; done < these;) {
            wait_or_fail([&] { return int(w.timer_clock.scores().size()) > done; }, 240,
                         "the next run's score");
            ++done;
            samples.push_back({++run, start, memory_now()});
            std::printf("run %d of %d done (start %d)\n", run, runs, start);
            std::fflush(stdout);
        }
        w.timer_btn_stop->click();
        w.timer_btn_reset->click();
        wait_or_fail([&] { return w.score_uploads->queue().empty(); }, 60, "the score uploads");

        // The simulator ends under the station: its notice, then the clean-up.
        const qint64 simulator = w.process_gazebo_world->processId();
        if (simulator > 0) kill(pid_t(simulator), SIGKILL);
        close_notice(w, QStringLiteral("仿真程序已结束"));
        w.arena_btn_reset_bg->click();
        wait_or_fail(
            [&] {
                return w.process_gazebo_world->state() == QProcess::NotRunning &&
                       !w.thread_clear->isRunning() && w.arena_btn->isEnabled();
            },
            60, "the clean-up");
    }
    QTest::qWait(500);
    print_day(samples, before, memory_now());
    if (qEnvironmentVariableIntValue("SOAK_LIVE") == 1) {
        // The simulator and the viewers are down after the clean-up; the rest goes by hand.
        server.stop();
        std::filesystem::remove_all(data.path());
        f.dir.remove();
        std::fflush(stdout);
        std::_Exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const int starts = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, runs) : 5;
    try {
        contest_day(runs, starts);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_station_soak: %s\n", e.what());
        return 1;
    }
}
