// Start of the station through tools/start.sh with nothing to build (the package check, the
// build check, the evaluation server stand-in, the station), to its window on the screen,
// beside the station program started alone; and how long start.sh takes to end after a stop
// signal. Both starts are measured the same way: the bench_shown plugin, loaded into the
// station, writes the time when its window is first shown. Prints medians from alternating
// runs; it measures and does not judge.
//   bench_start_script [RUNS]   (default 5)
// Runs in a temporary project folder that holds copies of the settings, pictures and scripts
// and links the rest of the source folder and the build tree. The stand-ins of
// platform/testbin come first on PATH, so no real sudo or apt-get runs. Every station is
// ended by a stop signal, as Ctrl+C would end it; DDS domain ROS_DOMAIN_ID.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A port of the loopback interface that nothing listens on now.
int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("cannot find a free port on 127.0.0.1");
    close(s);
    return ntohs(a.sin_port);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The project folder: copies of what the scripts or the station may change or read by their
// own path, links to the rest, and `build` linking the build tree. The evaluation server's
// address names a free port, so that start.sh starts a stand-in of its own there.
fs::path project_folder(const fs::path& source, const fs::path& build) {
    const fs::path folder = bench::station_folder(source.string(), "bench-start-script");
    fs::copy(source / "tools", folder / "tools", fs::copy_options::recursive);
    std::string config = read_file(folder / "config.ini");
    const std::string key = "\nbase_server = ";
    const size_t at = config.find(key);
    if (at == std::string::npos) throw std::runtime_error("config.ini has no base_server line");
    const size_t end = config.find('\n', at + key.size());
    config.replace(at + key.size(), end - at - key.size(),
                   "http://127.0.0.1:" + std::to_string(free_port()));
    std::ofstream(folder / "config.ini") << config;
    for (const fs::directory_entry& e : fs::directory_iterator(source)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.' || name.rfind("build", 0) == 0 || fs::exists(folder / name)) continue;
        fs::create_symlink(e.path(), folder / name);
    }
    fs::create_directory_symlink(build, folder / "build");
    return folder;
}

struct Run {
    double shown_ms = -1;  // start to window on the screen
    double stop_ms = -1;   // stop signal to the end of the started program
    int status = -1;       // its exit status
};

// Starts argv in `folder` (a process group of its own, ended with this program), waits for
// the window, then sends SIGTERM and waits for the end. Whatever of the group is left after
// that is killed and counted as a failure.
Run run(const std::vector<std::string>& argv, const fs::path& folder) {
    const fs::path shown = folder / "shown.txt", log = folder / "run.log";
    fs::remove(shown);
    const long long start = monotonic_ns();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    Run r;
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 24000 && !fs::exists(shown); ++i) {  // 120 s: a build may run first
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    std::istringstream line(read_file(shown));
    std::string word;
    long long at = 0;
    if (line >> word >> at && word == "SHOWN") r.shown_ms = (at - start) / 1e6;
    const long long stop = monotonic_ns();
    if (!ended) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 3000 && !ended; ++i) {  // 30 s
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(milliseconds(10));
        }
    }
    if (ended) {
        r.stop_ms = (monotonic_ns() - stop) / 1e6;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const bool left = killpg(pid, SIGKILL) == 0;
    if (!ended) waitpid(pid, &status, 0);
    if (r.shown_ms < 0 || !ended || left)
        throw std::runtime_error(argv.back() + " run: " +
                                 (r.shown_ms < 0 ? "no window was shown"
                                  : !ended       ? "did not end within 30 s of SIGTERM"
                                                 : "left processes of its group running") +
                                 "; its output:\n" + read_file(log));
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* src = std::getenv("ARENA_SOURCE_DIR");
    const char* build = std::getenv("ARENA_BINARY_DIR");
    if (!src || !build) {
        std::fprintf(stderr,
                     "bench_start_script: ARENA_SOURCE_DIR and ARENA_BINARY_DIR must be set\n");
        return 2;
    }
    fs::path folder;
    try {
        const fs::path source(src), binary(build);
        folder = project_folder(source, binary);
        // A client that stays connected: an X server with no client left resets itself, and
        // the program started next would wait for that (a desktop's server never does).
        // Started before the plugin settings below, so that only the measured runs report.
        const bench::Child keeper({(binary / "bin/bench_minimal_window").string(), "--stay"});
        const std::string path = (source / "platform/testbin").string() + ":" +
                                 (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
        setenv("PATH", path.c_str(), 1);
        setenv("QT_PLUGIN_PATH", (binary / "lib/bench-plugins").c_str(), 1);
        setenv("QT_QPA_GENERIC_PLUGINS", "bench_shown", 1);
        setenv("BENCH_SHOWN_FILE", (folder / "shown.txt").c_str(), 1);
        const std::vector<std::string> script{"/bin/bash", (folder / "tools/start.sh").string(),
                                              "bench"};
        const std::vector<std::string> station{(binary / "bin/arena").string(), "bench"};
        std::vector<double> script_ms, station_ms, stop_ms;
        int failed_status = 0;
        for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches (and builds)
            const Run s = run(script, folder);
            const Run a = run(station, folder);
            if (s.status != 0) failed_status = s.status;
            if (i == 0) continue;
            script_ms.push_back(s.shown_ms);
            station_ms.push_back(a.shown_ms);
            stop_ms.push_back(s.stop_ms);
        }
        fs::remove_all(folder);
        std::printf("start to window shown, median of %d runs:\n", runs);
        std::printf("  tools/start.sh NAME (nothing to build)  %7.1f ms\n",
                    bench::median(script_ms));
        std::printf("  build/bin/arena NAME                    %7.1f ms\n",
                    bench::median(station_ms));
        std::printf("  ratio start.sh / station  %.2f\n",
                    bench::median(script_ms) / bench::median(station_ms));
        std::printf("SIGTERM to the end of tools/start.sh: %.1f ms (median)\n",
                    bench::median(stop_ms));
        if (failed_status != 0) {
            std::fprintf(stderr, "bench_start_script: tools/start.sh ended with status %d\n",
                         failed_status);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_start_script: %s\n", e.what());
        if (!folder.empty()) std::fprintf(stderr, "(its folder %s is kept)\n", folder.c_str());
        return 1;
    }
}
