#pragma once

// The step-map build as a depth-first walk with a build stack, step for step; the search
// model builds the same map breadth first. Sides open towards the outside count as closed.

#include <vector>

#include "maze_grid.h"
#include "search_rules.h"

namespace verifier_test {

inline verifier::StepMap depth_first_step_map(const verifier::KnowledgeMap& map, int dx, int dy) {
    using verifier::step_x;
    using verifier::step_y;
    verifier::StepMap steps;
    for (auto& column : steps) column.fill(255);
    int step = 1;
    std::vector<verifier::Cell> stack{{dx, dy}};
    int cx = dx, cy = dy;
    while (!stack.empty()) {
        steps[cx][cy] = step;
        ++step;
        int count = 0, first = -1;
        for (int heading = 0; heading < 4; ++heading) {
            if (!verifier::way_open(map, cx, cy, heading)) continue;
            if (steps[cx + step_x(heading)][cy + step_y(heading)] > step) {
                ++count;
                if (first < 0) first = heading;
            }
        }
        if (count == 0) {
            std::tie(cx, cy) = stack.back();
            stack.pop_back();
            step = steps[cx][cy];
            continue;
        }
        if (count > 1) stack.emplace_back(cx, cy);
        cx += step_x(first);
        cy += step_y(first);
    }
    return steps;
}

}  // namespace verifier_test
