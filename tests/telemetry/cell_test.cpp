#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "telemetry/cell.h"
#include "telemetry/latest_cell.h"

using telemetry::Cell;
using telemetry::cell_index;
using telemetry::cell_of;

namespace {

TEST(CellOfPosition, TruncatesTowardZeroWithoutClamping) {
    const struct {
        double position;
        int cell;
    } cases[] = {
        {-1.35, 0},              // spawn pose: just under 0.5
        {-1.26, 0},              // the edge between 0 and 1 computes to just under 1
        {1.26, 15},              // just over 15
        {-1.44, 0},  {-1.5, 0},  // up to 0.18 m outside the west edge still column 0
        {-1.62, -1}, {-2.0, -3}, {0.0, 8}, {1.43, 15}, {1.44, 16}, {1.5, 16}, {3.0, 24},
    };
    for (const auto& c : cases) EXPECT_EQ(cell_index(c.position), c.cell) << c.position;
}

TEST(CellOfPosition, TakesXAsColumnAndYAsRow) {
    EXPECT_EQ(cell_of(-1.35, -1.35), (Cell{0, 0}));
    EXPECT_EQ(cell_of(-1.35, -1.17), (Cell{0, 1}));
    EXPECT_EQ(cell_of(0.09, -0.09), (Cell{8, 7}));
}

TEST(CellOfPosition, RefusesPositionsThatGiveNoCell) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(cell_index(nan), std::domain_error);
    EXPECT_THROW(cell_index(inf), std::domain_error);
    EXPECT_THROW(cell_index(-inf), std::domain_error);
    EXPECT_THROW(cell_of(0.0, nan), std::domain_error);
    // finite, but no int holds the cell number
    EXPECT_THROW(cell_index(1e300), std::out_of_range);
    EXPECT_THROW(cell_index(-1e12), std::out_of_range);
}

}  // namespace

namespace {

TEST(LatestCell, ReportsOnlyChangesAndKeepsBothCoordinates) {
    telemetry::LatestCell latest;
    EXPECT_EQ(latest.load(), (Cell{0, 0}));
    EXPECT_FALSE(latest.change_to(cell_of(-1.35, -1.35)));  // the spawn pose: no report
    EXPECT_TRUE(latest.change_to({0, 1}));
    EXPECT_FALSE(latest.change_to({0, 1}));  // more odometry within the cell
    EXPECT_TRUE(latest.change_to({-1, 16}));
    EXPECT_EQ(latest.load(), (Cell{-1, 16}));
    latest.store({-2147483647 - 1, 2147483647});
    EXPECT_EQ(latest.load(), (Cell{-2147483647 - 1, 2147483647}));
}

}  // namespace
