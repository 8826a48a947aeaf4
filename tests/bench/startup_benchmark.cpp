// Start-up of the station, from the start of the program to its main window on the screen,
// beside a minimal Qt 6 window and beside the main window's form alone (the floor that the
// form itself sets), and the world file program's whole run. Prints medians, CPU times and
// the ratios, from alternating runs; it measures and does not judge.
//   bench_startup [RUNS]   (default 7)
// Runs in a temporary copy of the settings and pictures; DDS domain ROS_DOMAIN_ID.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Run {
    double shown_ms = -1;  // start to window on the screen
    double cpu_ms = 0;     // CPU time of the whole process
};

// Runs the program in `folder` with PROBE_SCRIPT=shown; its output goes to a file.
Run run(const std::vector<std::string>& argv, const fs::path& folder) {
    const fs::path out = folder / "probe.out";
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    const long long start = monotonic_ns();
    pid_t pid = -1;
    try {
        pid = bench::spawn(argv, out.string());
    } catch (...) {
        fs::current_path(here);
        throw;
    }
    fs::current_path(here);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::ifstream in(out);
    std::string word;
    long long shown = 0;
    if (in >> word >> shown && word == "SHOWN") r.shown_ms = (shown - start) / 1e6;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    const char* bin = std::getenv("ARENA_BIN_DIR");
    if (!src || !bin) {
        std::fprintf(stderr, "bench_startup: ARENA_SOURCE_DIR and ARENA_BIN_DIR must be set\n");
        return 2;
    }
    try {
        const fs::path folder = bench::station_folder(src, "bench-startup");
        setenv("PROBE_SCRIPT", "shown", 1);
        const std::string station = std::string(bin) + "/station_probe";
        const std::string minimal = std::string(bin) + "/bench_minimal_window";
        const std::string form = std::string(bin) + "/bench_form_window";
        const std::string worldbuild = std::string(bin) + "/worldbuild";
        const std::string maze = std::string(src) + "/mazes/us91.ZLN";
        // A client that stays connected: an X server with no client left resets itself, and
        // the program started next would wait for that (a desktop's server never does).
        const bench::Child keeper({minimal, "--stay"});
        std::vector<double> s_ms, s_cpu, m_ms, m_cpu, f_ms, f_cpu, w_cpu;
        int missed = 0;
        for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches
            const Run s = run({station, "bench"}, folder);
            const Run m = run({minimal}, folder);
            const Run f = run({form}, folder);
            const Run w = run({worldbuild, "--world", maze, (folder / "w.world").string()}, folder);
            if (i == 0) continue;
            if (s.shown_ms < 0 || m.shown_ms < 0 || f.shown_ms < 0) {
                ++missed;  // a run that showed no window is left out, and counted
                continue;
            }
            s_ms.push_back(s.shown_ms);
            s_cpu.push_back(s.cpu_ms);
            m_ms.push_back(m.shown_ms);
            m_cpu.push_back(m.cpu_ms);
            f_ms.push_back(f.shown_ms);
            f_cpu.push_back(f.cpu_ms);
            w_cpu.push_back(w.cpu_ms);
        }
        fs::remove_all(folder);
        if (s_ms.empty())
            throw std::runtime_error("no run showed all three windows (is there a display?)");
        if (missed > 0) std::printf("(%d runs showed no window and are left out)\n", missed);
        std::printf("start to window shown, median of %d runs:\n", runs);
        std::printf("  station             %7.1f ms   (CPU %6.1f ms)\n", bench::median(s_ms),
                    bench::median(s_cpu));
        std::printf("  minimal Qt window   %7.1f ms   (CPU %6.1f ms)\n", bench::median(m_ms),
                    bench::median(m_cpu));
        std::printf("  main window's form  %7.1f ms   (CPU %6.1f ms)\n", bench::median(f_ms),
                    bench::median(f_cpu));
        std::printf("  ratio station / minimal  %.2f\n", bench::median(s_ms) / bench::median(m_ms));
        std::printf("  ratio form / minimal     %.2f\n", bench::median(f_ms) / bench::median(m_ms));
        std::printf("  ratio station / form     %.2f\n", bench::median(s_ms) / bench::median(f_ms));
        std::printf("worldbuild --world, whole process: CPU %.1f ms (median)\n",
                    bench::median(w_cpu));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
}
