// Times headless exploration plus the best path on the contest mazes and an open field,
// and the step-map build breadth first against the depth-first walk. Prints; never fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "maze_builder.h"
#include "maze_reader.h"
#include "re_micromouse.h"
#include "reference_step_map.h"
#include "search_rules.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts a copy and takes the middle element; for an even count that is the upper of the two, index
// 2 of four.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds for one exploration and best path of every strategy, median of `rounds`.
double time_maze(const verifier::MazeGrid& grid, int rounds) {
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        // Each round times all three strategies, ids 0 to 2, and the sample is divided by three to
        // give the time per strategy run.
        for (int id : {0, 1, 2}) {
            ReMicromouse m(grid, id);
            try {
                const auto [flag, destination] = m.mazesearch();
                (void)flag;
                m.spurt(destination);
            } catch (const verifier::SearchError&) {
                // A maze without a way to the goal is timed all the same.
            }
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                          3);
    }
    return median(samples);
}

template <typename Build>
double time_build(const verifier::KnowledgeMap& map, int rounds, Build build) {
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        const verifier::StepMap steps = build(map, 0, 0);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Checking the result keeps the build's work in use and aborts when the target does not
        // get step 1.
        if (steps[0][0] != 1) std::abort();
    }
    return median(samples);
}

}  // namespace

int main(int argc, char** argv) {
    // Rounds come from the first argument and are at least 1, so a non-number (atoi gives 0) means
    // 1; without an argument, 50.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::vector<std::pair<std::string, verifier::MazeGrid>> mazes;
    // Without the variable only the open field is timed; a maze file that cannot be read throws
    // out of main.
    if (const char* dir = std::getenv("ARENA_MAZES_DIR")) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".ZLN") continue;
            mazes.emplace_back(
                entry.path().filename().string(),
                verifier::read_maze_file(entry.path(), verifier::WallCharset::Spaces));
        }
    }
    // Sorted by file name for a stable order; the open field is appended afterwards, so it always
    // prints last.
    std::sort(mazes.begin(), mazes.end());
    const verifier::MazeGrid open = verifier_test::MazeBuilder().open_field().grid();
    mazes.emplace_back("open field", open);

    std::printf("exploration + best path, per strategy run, median of %d rounds:\n", rounds);
    std::vector<double> figures;
    // Starting below any measured time makes the first maze the slowest until a slower one comes.
    std::pair<std::string, double> slowest{"", -1};
    for (const auto& [name, grid] : mazes) {
        const double us = time_maze(grid, rounds);
        figures.push_back(us);
        if (us > slowest.second) slowest = {name, us};
        std::printf("  %-34s %9.1f us\n", name.c_str(), us);
    }
    std::printf("median over %zu mazes: %.1f us (target under 1000 us); slowest: %s, %.1f us\n",
                figures.size(), median(figures), slowest.first.c_str(), slowest.second);

    // Step map for the start cell over a fully known open field.
    ReMicromouse known(open, 0);
    for (int x = 0; x < 16; ++x) {
        // The same conversion as a complete exploration: visited flag plus grid code from row 15 -
        // y, column x.
        for (int y = 0; y < 16; ++y) known.mapblock[x][y] = "1" + open[15 - y][x];
    }
    // Both builds get the same map, so their medians compare directly.
    const double bfs = time_build(known.mapblock, rounds, verifier::build_step_map);
    const double dfs = time_build(known.mapblock, rounds, verifier_test::depth_first_step_map);
    std::printf("step map, known open field: breadth first %.1f us, depth first %.1f us\n", bfs,
                dfs);
    return 0;
}
