// verifier_run MAZEFILE STRATEGY [CHARSET]: runs one strategy headless on a maze file and
// prints the destination, the exploration length, the best path and the step map.
// STRATEGY: Central, Right, Left (or 0, 1, 2); CHARSET: 0 "Pillar:' '" (default), 1 "Pillar:'|'".
// Exit status: 0 goal reached, 1 the search failed, 2 bad arguments or an unreadable maze.

#include <cstdio>
#include <iostream>
#include <string>

#include "common/guard.h"
#include "maze_reader.h"
#include "re_micromouse.h"
#include "search_rules.h"

namespace {

// The index of each name is the strategy id given to ReMicromouse, and the same name is printed
// back.
const char* const kStrategies[3] = {"Central", "Right", "Left"};

// Matches either the name or its index as text: "Right" or "1" give 1, and anything else gives -1.
int strategy_id(const std::string& text) {
    for (int i = 0; i < 3; ++i) {
        if (text == kStrategies[i] || text == std::to_string(i)) return i;
    }
    return -1;
}

void print_step_map(const verifier::StepMap& steps) {
    // y runs down from the top so that the north row prints first; each value takes four columns.
    for (int y = verifier::kMazeSize - 1; y >= 0; --y) {
        for (int x = 0; x < verifier::kMazeSize; ++x) std::printf("%4d", steps[x][y]);
        std::printf("\n");
    }
}

}  // namespace

static int run_verifier(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: verifier_run MAZEFILE Central|Right|Left [0|1]\n";
        return 2;
    }
    const int id = strategy_id(argv[2]);
    // Without a fourth argument the charset is "0", which is read as WallCharset::Spaces below.
    const std::string charset = argc == 4 ? argv[3] : "0";
    if (id < 0 || (charset != "0" && charset != "1")) {
        std::cerr << "verifier_run: the strategy is Central, Right or Left and the character set "
                     "0 or 1\n";
        return 2;
    }
    verifier::MazeGrid grid;
    try {
        grid = verifier::read_maze_file(argv[1], charset == "0" ? verifier::WallCharset::Spaces
                                                                : verifier::WallCharset::Pillars);
    } catch (const verifier::MazeFileError& e) {
        std::cerr << "verifier_run: " << e.what() << "\n";
        return 2;
    }
    std::printf("maze: %s\nstrategy: %s\n", argv[1], kStrategies[id]);
    ReMicromouse mouse(grid, id);
    try {
        const verifier::Exploration run = verifier::explore(mouse);
        std::printf("destination: (%d, %d)\n", run.destination.first, run.destination.second);
        std::printf("exploration: %d moves in %d cycles, %d moves home\n", run.moves, run.cycles,
                    run.home_moves);
        std::printf("step map to the start cell (north row first):\n");
        // The step map is printed after explore has run and before the best path is followed on
        // it.
        print_step_map(mouse.mapstep.value());
        // The best path is counted from the destination that the exploration reported.
        const int best =
            verifier::follow_step_map(mouse, run.destination.first, run.destination.second);
        std::printf("best path: %d moves\n", best);
    } catch (const verifier::SearchError& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return common::run_main("verifier_run", [&] { return run_verifier(argc, argv); });
}
