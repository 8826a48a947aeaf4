#include "contest_mode.h"

#include "drive_loop.h"
#include "maze_map.h"
#include "mouse_link.h"
#include "scan_walls.h"

#include <cmath>
#include <iostream>
#include <sstream>

namespace contestant {

using namespace std::chrono_literals;

namespace {

std::string cell_text(const Cell& c) {
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

class Explorer {
public:
    Explorer(MouseLink& link, const Options& options) : link_(link), options_(options) {}

    void start() {
        const Odometry odom = wait_first_odometry(link_, 10s);
        if (!link_.wait_for_drive(10s)) {
            std::cerr << "contestant_mouse: nobody subscribes /cmd_vel yet; driving anyway"
                      << std::endl;
        }
        cell_ = cell_of(odom.pose.x, odom.pose.y);
        heading_ = nearest_direction(odom.pose.yaw);
        if (!inside(cell_)) {
            throw MotionError("the robot stands outside the maze, at cell " + cell_text(cell_));
        }
        sense(odom.count);
    }

    // Drives cell by cell to the nearest of `targets`; returns the cells driven. With
    // `known_way`, keeps to sides seen open while they lead there (a fast run), else takes
    // the shortest way on which no wall has been seen (exploring).
    int go_to(const std::vector<Cell>& targets, bool known_way) {
        int moves = 0;
        while (!is_target(targets)) {
            int dir = known_way ? map_.next_direction(cell_, heading_, targets, true) : -1;
            if (dir < 0) dir = map_.next_direction(cell_, heading_, targets);
            if (dir < 0) {
                throw MotionError("no way left from cell " + cell_text(cell_) +
                                  " to the target over the walls seen so far");
            }
            if (dir != heading_) {
                link_.stop();
                turn_to(link_, direction_yaw(dir), options_.turn_rate);
                heading_ = dir;
            }
            const Cell next = neighbour(cell_, dir);
            Odometry arrived;
            try {
                arrived = run_motion(
                    link_, "drive to cell " + cell_text(next),
                    [&](const Odometry& o) {
                        return approach_step(o.pose, centre_x(next), centre_y(next), dir,
                                             options_.speed);
                    },
                    [&](const Odometry& o) { return dir % 2 == 0 ? o.pose.y : o.pose.x; }, 0.0005,
                    3s, /*stop_at_end=*/false);
            } catch (const StallError& e) {
                // Held up on the way out of the cell: a wall the laser missed. Note it, plan
                // again from here; anywhere else the robot is lost.
                const Odometry now = link_.odometry();
                if (cell_of(now.pose.x, now.pose.y) != cell_ || ++stalls_ > max_stalls) throw;
                std::cerr << "contestant_mouse: " << e.what() << "; taking the " << side_names[dir]
                          << " side of cell " << cell_text(cell_) << " for a wall" << std::endl;
                map_.set_side(cell_, dir, Side::wall);
                continue;
            }
            map_.set_side(cell_, dir, Side::open);
            cell_ = next;
            ++moves;
            sense(arrived.count);
        }
        link_.stop();
        return moves;
    }

    // Turns to face `dir` where the robot stands.
    void face(int dir) {
        link_.stop();
        turn_to(link_, direction_yaw(dir), options_.turn_rate);
        heading_ = dir;
    }

    const Cell& cell() const { return cell_; }

private:
    bool is_target(const std::vector<Cell>& targets) const {
        for (const Cell& t : targets) {
            if (t == cell_) return true;
        }
        return false;
    }

    // Records the walls of the current cell from a scan taken after odometry `after`.
    void sense(std::uint64_t after) {
        const auto scan = link_.wait_scan(after, 2s);
        if (!scan) {
            link_.stop();
            throw MotionError("no laser scan on /scan");
        }
        // The cells around are judged too, but only where nothing is known of them yet: the
        // current cell's own reading, from close by, is the one that counts.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const Cell c{cell_.x + dx, cell_.y + dy};
                if (!inside(c) || c == cell_) continue;
                const auto sides = walls_from_scan(c, scan->pose, scan->rays);
                for (int dir = 0; dir < 4; ++dir) {
                    if (sides[dir] != Side::unknown && map_.side(c, dir) == Side::unknown) {
                        map_.set_side(c, dir, sides[dir]);
                    }
                }
            }
        }
        const auto sides = walls_from_scan(cell_, scan->pose, scan->rays);
        for (int dir = 0; dir < 4; ++dir) {
            if (sides[dir] != Side::unknown) map_.set_side(cell_, dir, sides[dir]);
        }
        map_.mark_visited(cell_);
    }

    MouseLink& link_;
    const Options& options_;
    static constexpr int max_stalls = 10;
    static constexpr const char* side_names[] = {"north", "east", "south", "west"};
    MazeMap map_;
    Cell cell_;
    int heading_ = north;
    int stalls_ = 0;
};

}  // namespace

int run_contest(const Options& options) {
    MouseLink link("contestant_mouse");
    Explorer explorer(link, options);
    try {
        explorer.start();
        const Cell home = explorer.cell();
        for (int run = 1; run <= options.runs; ++run) {
            if (run > 1) {
                const int back = explorer.go_to({home}, false);
                explorer.face(north);
                std::cout << "contestant_mouse: back at the start cell " << cell_text(home)
                          << " after " << back << " cells" << std::endl;
            }
            const int moves = explorer.go_to(goal_cells(), run > 1);
            std::cout << "contestant_mouse: run " << run << ": reached the centre cell "
                      << cell_text(explorer.cell()) << " after " << moves << " cells" << std::endl;
        }
    } catch (const MotionError& e) {
        link.stop();
        std::cerr << "contestant_mouse: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace contestant
