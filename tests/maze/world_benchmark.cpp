// Benchmark: read a maze file, generate its world and save it, for every maze of a folder,
// in this process and in the Python reference script that writes the same bytes. Prints
// CPU milliseconds per maze for both and their ratio; it measures and does not judge. Fails only
// when the two world files differ.
//   bench_world_files MAZE_FOLDER REPEATS REFERENCE_SCRIPT TEMPLATE

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/heap.h"
#include "maze/display.h"
#include "maze/generate.h"
#include "sim_process.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// CPU time of this process: the machine is shared, and the wait for the disk is the
// disk's, not the code's.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds become one millisecond count: 2 s and 500000 ns give 2000 + 0.5 =
    // 2000.5 ms.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// best starts far above any real time, so the first sample always replaces it through std::min;
// mean starts at zero and is built up by adding each sample divided by the repeat count.
struct Figures {
    double best = 1e300, mean = 0;
};

// Times each maze `repeats` times from reading the maze file to the saved world, keyed by the file
// name with its extension. Every repeat writes the same stem.world in `out`, so only the last
// run's file is left for the byte comparison in main.
std::map<std::string, Figures> run_here(const std::vector<fs::path>& mazes, int repeats,
                                        const maze_test::TempDir& out) {
    std::map<std::string, Figures> figures;
    for (const fs::path& maze : mazes) {
        Figures& f = figures[maze.filename().string()];
        for (int i = 0; i < repeats; ++i) {
            const double start = cpu_ms();
            const maze::MazeGrid grid = display::Display(maze.string()).wallinfo();
            // A fresh generator for every repeat: calling generate_all twice on one generator
            // appends every wall a second time, so reusing it would grow the world and change the
            // timing and the bytes.
            generate::Generate generator;
            generator.generate_all(grid);
            generator.save(out.file(maze.stem().string() + ".world"));
            const double ms = cpu_ms() - start;
            f.best = std::min(f.best, ms);
            // Adding each sample divided by the repeat count gives the mean without a separate
            // sum: samples 3, 4 and 5 ms with 3 repeats add 1 + 1.33 + 1.67 = 4 ms.
            f.mean += ms / repeats;
        }
    }
    return figures;
}

// Runs the Python script once for all mazes, passing the template, the output folder, the repeat
// count and then every maze path. The script is expected to print whitespace-separated triples of
// name, best and mean; a nonzero exit throws with the script's stderr.
std::map<std::string, Figures> run_reference(const std::vector<fs::path>& mazes, int repeats,
                                             const std::string& script,
                                             const std::string& world_template,
                                             const maze_test::TempDir& out) {
    std::vector<std::string> args{script, world_template, out.path().string(),
                                  std::to_string(repeats)};
    for (const fs::path& maze : mazes) args.push_back(maze.string());
    const simtest::Finished done = simtest::run("/usr/bin/python3", args, {}, 600);
    if (done.exit_code != 0) throw std::runtime_error("the Python reference failed: " + done.err);
    std::map<std::string, Figures> figures;
    std::istringstream in(done.out);
    std::string name;
    Figures f;
    while (in >> name >> f.best >> f.mean) figures[name] = f;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: bench_world_files MAZE_FOLDER REPEATS REFERENCE_SCRIPT TEMPLATE\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, and that, like any negative count, is raised to
    // 1 repeat.
    const int repeats = std::max(1, std::atoi(argv[2]));
    common::keep_freed_heap();  // as the station does
    try {
        std::vector<fs::path> mazes;
        // Only this folder, not its subfolders, and only the exact extension ".ZLN"; case is
        // compared as written.
        for (const auto& e : fs::directory_iterator(argv[1]))
            if (e.path().extension() == ".ZLN") mazes.push_back(e.path());
        // Sorting fixes the order of the table and of the maze arguments handed to the script.
        std::sort(mazes.begin(), mazes.end());
        if (mazes.empty()) {
            std::fprintf(stderr, "bench_world_files: no .ZLN maze files in %s\n", argv[1]);
            return 1;
        }
        // Two separate folders, so both sides can write stem.world under the same name and the two
        // files can be compared afterwards.
        maze_test::TempDir here_out, reference_out;
        // Alternating rounds, so that a change of the machine's load hits both sides.
        std::map<std::string, Figures> here, reference;
        // Three rounds: each side's best is the lowest over all rounds, and its mean is the
        // average of the three round means, hence the division by 3.
        for (int round = 0; round < 3; ++round) {
            const auto h = run_here(mazes, repeats, here_out);
            const auto r = run_reference(mazes, repeats, argv[3], argv[4], reference_out);
            for (const auto& [name, f] : h) {
                here[name].best = std::min(here[name].best, f.best);
                here[name].mean += f.mean / 3;
            }
            for (const auto& [name, f] : r) {
                reference[name].best = std::min(reference[name].best, f.best);
                reference[name].mean += f.mean / 3;
            }
        }
        std::printf(
            "world file per maze (read + generate + atomic save), CPU ms, %d x 3 runs each\n",
            repeats);
        std::printf("%-34s %9s %9s %9s %9s %7s\n", "maze", "best ms", "mean ms", "ref best",
                    "ref mean", "ratio");
        double sum_here = 0, sum_reference = 0;
        int differ = 0;
        for (const fs::path& maze : mazes) {
            const std::string name = maze.filename().string();
            const std::string world = maze.stem().string() + ".world";
            // Compares the files left by the last round of each side.
            if (maze_test::read_bytes(here_out.file(world)) !=
                maze_test::read_bytes(reference_out.file(world))) {
                std::fprintf(stderr, "bench_world_files: %s: the world files differ\n",
                             name.c_str());
                ++differ;
            }
            const Figures& h = here[name];
            const Figures& r = reference[name];
            sum_here += h.mean;
            sum_reference += r.mean;
            std::printf("%-34s %9.2f %9.2f %9.2f %9.2f %7.2f\n", name.c_str(), h.best, h.mean,
                        r.best, r.mean, r.mean > 0 ? h.mean / r.mean : 0.0);
        }
        std::printf("mean over %zu mazes: %.2f ms per maze, Python reference %.2f ms: ratio %.2f\n",
                    mazes.size(), sum_here / mazes.size(), sum_reference / mazes.size(),
                    sum_here / sum_reference);
        // Timing never changes the exit code; only differing world files give 1.
        return differ == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_world_files: %s\n", e.what());
        return 1;
    }
}
