// Benchmark: read a maze file, generate its world and save it, for every maze of a folder.
// Prints milliseconds per maze; it measures and does not judge.
//   bench_world_files MAZE_FOLDER [REPEATS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "maze/display.h"
#include "maze/generate.h"
#include "test_files.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_world_files MAZE_FOLDER [REPEATS]\n");
        return 2;
    }
    const int repeats = argc == 3 ? std::max(1, std::atoi(argv[2])) : 20;
    try {
        std::vector<fs::path> mazes;
        for (const auto& e : fs::directory_iterator(argv[1]))
            if (e.path().extension() == ".ZLN") mazes.push_back(e.path());
        std::sort(mazes.begin(), mazes.end());
        if (mazes.empty()) {
            std::fprintf(stderr, "bench_world_files: no .ZLN maze files in %s\n", argv[1]);
            return 1;
        }
        maze_test::TempDir out;
        using clock = std::chrono::steady_clock;
        double total_ms = 0;
        std::printf("%-36s %10s %10s   (read + generate + save, %d runs)\n", "maze", "best ms",
                    "mean ms", repeats);
        for (const fs::path& maze : mazes) {
            double best = 1e300, sum = 0;
            for (int i = 0; i < repeats; ++i) {
                const auto start = clock::now();
                const maze::MazeGrid grid = display::Display(maze.string()).wallinfo();
                generate::Generate generator;
                generator.generate_all(grid);
                generator.save(out.file(maze.stem().string() + ".world"));
                const double ms =
                    std::chrono::duration<double, std::milli>(clock::now() - start).count();
                best = std::min(best, ms);
                sum += ms;
            }
            total_ms += sum;
            std::printf("%-36s %10.2f %10.2f\n", maze.filename().string().c_str(), best,
                        sum / repeats);
        }
        std::printf("mean over %zu mazes: %.2f ms per maze\n", mazes.size(),
                    total_ms / (repeats * mazes.size()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_world_files: %s\n", e.what());
        return 1;
    }
}
