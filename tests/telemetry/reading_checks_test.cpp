/*
 * Tests the checks that decide whether an odometry or laser message is usable, and the throttled
 * reporting of messages that were not. odometry_problem and scan_problem return an empty string
 * for a usable message and a reason otherwise. DroppedReadings counts drops per topic and reports
 * a topic's first drop at once. It holds later drops back until a second has passed since that
 * topic's last report, then hands them out from drop, from due on a timer, or from rest at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "telemetry/reading_checks.h"

namespace {

using namespace std::chrono_literals;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Only the position is set; orientation and speeds keep their message defaults.
nav_msgs::msg::Odometry odometry_at(double x, double y) {
    nav_msgs::msg::Odometry odom;
    odom.pose.pose.position.x = x;
    odom.pose.pose.position.y = y;
    return odom;
}

sensor_msgs::msg::LaserScan scan_of(std::size_t count) {
    sensor_msgs::msg::LaserScan scan;
    // Every range is the same ordinary value, so only the count can make the scan unusable.
    scan.ranges.assign(count, 0.5f);
    return scan;
}

struct OdometryCase {
    const char* name;
    double x, y;
    const char* problem;  // a part of the reason, or "" for a usable message
};

TEST(ReadingChecks, OdometryWithoutACellIsUnusable) {
    // Positions outside the maze are usable as long as they still give an int cell. Only
    // non-finite values and values too large for a cell number are refused.
    const OdometryCase cases[] = {
        {"inside", -1.35, 0.4, ""},
        {"outside the maze", -1.62, 1.5, ""},
        {"x not a number", nan_value, 0.0, "not a finite number (nan)"},
        {"y not a number", 0.0, nan_value, "not a finite number (nan)"},
        {"x infinite", inf, 0.0, "not a finite number (inf)"},
        {"y minus infinite", 0.0, -inf, "not a finite number (-inf)"},
        {"x far out", 1e300, 0.0, "too far outside the maze"},
        {"y far out", 0.0, -1e300, "too far outside the maze"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = telemetry::odometry_problem(odometry_at(c.x, c.y));
        // An empty expected problem means the message must pass; otherwise the reason only has to
        // contain the given text.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(ReadingChecks, ValuesThatAreReadingsStayUsable) {
    auto odom = odometry_at(0.1, 0.1);
    odom.pose.pose.orientation.z = nan_value;  // no heading window: the heading code stays
    // Speeds are not checked, so an infinite one still passes.
    odom.twist.twist.linear.x = inf;
    EXPECT_EQ(telemetry::odometry_problem(odom), "");
    auto scan = scan_of(341);
    scan.ranges[180] = std::numeric_limits<float>::quiet_NaN();
    scan.ranges[20] = std::numeric_limits<float>::infinity();
    // NaN and infinite ranges on the read beams are readings, not faults, so the scan stays
    // usable.
    EXPECT_EQ(telemetry::scan_problem(scan), "");
}

TEST(ReadingChecks, ScansWithoutTheFiveBeamsAreUnusable) {
    // The highest beam index read is 340, so 340 ranges are one short; the reason names the count
    // the scan had.
    for (const std::size_t count : {0u, 100u, 340u}) {
        SCOPED_TRACE(count);
        const std::string problem = telemetry::scan_problem(scan_of(count));
        EXPECT_NE(problem.find(std::to_string(count) + " ranges"), std::string::npos) << problem;
    }
}

TEST(DroppedReadings, ReportsATopicAtMostOnceASecondWithTheCountSinceItsLastReport) {
    telemetry::DroppedReadings drops;
    const auto t0 = telemetry::DroppedReadings::Clock::now();
    const auto first = drops.drop("/odom", "robot position is not a finite number (nan)", t0);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first,
              "dropped 1 unusable message on /odom (the last: robot position is not a finite "
              "number (nan))");
    // Drops within a second of the topic's last report are counted but return no message.
    EXPECT_FALSE(drops.drop("/odom", "a", t0 + 100ms));
    EXPECT_FALSE(drops.drop("/odom", "b", t0 + 999ms));
    // Another topic has a report of its own.
    const auto scan = drops.drop("/scan", "laser scan has 100 ranges", t0 + 999ms);
    ASSERT_TRUE(scan);
    EXPECT_NE(scan->find("1 unusable message on /scan"), std::string::npos) << *scan;
    // At exactly one second a report is due again and covers "a", "b" and "c", the three drops
    // since the first report, with the latest reason.
    const auto later = drops.drop("/odom", "c", t0 + 1s);
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, "dropped 3 unusable messages on /odom (the last: c)");
    EXPECT_FALSE(drops.drop("/odom", "d", t0 + 1500ms));
    // total counts every drop on every topic: five on /odom and one on /scan.
    EXPECT_EQ(drops.total(), 6u);
}

// A burst shorter than a second: its first drop is said at once, the rest once the second is
// over (on a timer), or at the end, whichever comes first; nothing is said twice.
TEST(DroppedReadings, ABurstHeldBackIsReportedWhenItsSecondIsOverOrAtTheEnd) {
    telemetry::DroppedReadings drops;
    const auto t0 = telemetry::DroppedReadings::Clock::now();
    ASSERT_TRUE(drops.drop("/scan", "laser scan has 100 ranges", t0));
    // These 2353 further drops all fall within 0.24 s of the first, so each is held back.
    for (int i = 1; i < 2354; ++i)
        EXPECT_FALSE(drops.drop("/scan", "laser scan has " + std::to_string(i) + " ranges",
                                t0 + std::chrono::microseconds(100 * i)));
    // due returns only reports whose second is over, and at 999 ms nothing is.
    EXPECT_TRUE(drops.due(t0 + 999ms).empty());
    EXPECT_EQ(drops.due(t0 + 1s), std::vector<std::string>{"dropped 2353 unusable messages on "
                                                           "/scan (the last: laser scan has "
                                                           "2353 ranges)"});
    // Once reported, a held-back count is cleared, so neither due nor rest repeats it.
    EXPECT_TRUE(drops.due(t0 + 5s).empty());
    EXPECT_TRUE(drops.rest().empty());
    // Held back at the end: said then, each topic once.
    ASSERT_TRUE(drops.drop("/odom", "a", t0 + 5s));
    EXPECT_FALSE(drops.drop("/odom", "b", t0 + 5100ms));
    // /scan was last reported at 1 s, so a drop at 1.5 s is held back.
    EXPECT_FALSE(drops.drop("/scan", "c", t0 + 1500ms));
    // rest returns every held-back report, one for each topic that has one.
    EXPECT_EQ(drops.rest(), (std::vector<std::string>{"dropped 1 unusable message on /odom (the "
                                                      "last: b)",
                                                      "dropped 1 unusable message on /scan (the "
                                                      "last: c)"}));
    // rest clears what it returns, so a second call gives nothing.
    EXPECT_TRUE(drops.rest().empty());
    // 1 + 2353 + 3 drops in all across both topics.
    EXPECT_EQ(drops.total(), 2357u);
}

}  // namespace
