// The topic tool's YAML: reading message values and printing messages as the ROS 2 command
// line does.

#include "message_yaml.h"
#include "yaml_value.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace {

using rosdds_topic::message_from_yaml;
using rosdds_topic::YamlError;

template <class M>
std::string printed(const M& m, bool no_arr = false) {
    std::ostringstream out;
    rosdds_topic::print_message(out, m, no_arr);
    return out.str();
}

// Returns the YamlError's text, or "(no error)" when f returns normally; any other exception,
// std::bad_alloc for one, passes through to the caller.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const YamlError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(YamlValues, FlowAndBlockFormsGiveTheSameTwist) {
    // Five spellings of one message: flow style, a trailing comma with quoted keys and -5e-1,
    // mixed block and flow, block style with comments, and a leading + with surrounding
    // whitespace; fields that are not given stay zero.
    const char* forms[] = {
        "{linear: {x: 0.1}, angular: {z: -0.5}}",
        "{linear: {x: 0.1, }, 'angular': {\"z\": -5e-1}}",
        "linear: {x: 0.1}\nangular: {z: -0.5}",
        "linear:\n  x: 0.1\n# a comment\nangular:\n  z: -0.5   # turn right\n",
        "  {linear: {x: +0.1}, angular: {z: -0.5}}  \n",
    };
    for (const char* text : forms) {
        auto t = message_from_yaml<geometry_msgs::msg::Twist>(text);
        EXPECT_EQ(t.linear.x, 0.1) << text;
        EXPECT_EQ(t.linear.y, 0.0) << text;
        EXPECT_EQ(t.angular.z, -0.5) << text;
    }
}

TEST(YamlValues, StringsKeepTheirText) {
    // The field is a string, so text that looks like a number or a list of numbers is kept as
    // written; an empty mapping and an empty document both give the default empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"data: 0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,10",
         "0,0.085,0.12,0.075,0.12,0.085,1,0.175,0.10,10"},
        {"{data: '2,0.20,2'}", "2,0.20,2"},
        {"{data: \"a\\tb\\u00e9\"}", "a\tb\xc3\xa9"},
        {"{data: 'it''s'}", "it's"},
        {"data: 右转90", "右转90"},
        {"data: 123", "123"},
        {"data: ''", ""},
        {"{}", ""},
        {"", ""},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(message_from_yaml<std_msgs::msg::String>(text).data, want) << text;
}

TEST(YamlValues, ListsAndNumbersOfEveryKind) {
    // 4000000000 fits in the uint32 nanosec (up to 4294967295); .inf, -inf and .nan become the
    // float specials, and the integer 2 becomes 2.0f.
    auto scan = message_from_yaml<sensor_msgs::msg::LaserScan>(
        "{header: {stamp: {sec: -3, nanosec: 4000000000}, frame_id: laser},"
        " ranges: [0.15, .inf, -inf, .nan, 2], intensities: []}");
    EXPECT_EQ(scan.header.stamp.sec, -3);
    EXPECT_EQ(scan.header.stamp.nanosec, 4000000000u);
    ASSERT_EQ(scan.ranges.size(), 5u);
    EXPECT_EQ(scan.ranges[0], 0.15f);
    EXPECT_TRUE(std::isinf(scan.ranges[1]) && scan.ranges[1] > 0);
    EXPECT_TRUE(std::isinf(scan.ranges[2]) && scan.ranges[2] < 0);
    EXPECT_TRUE(std::isnan(scan.ranges[3]));
    EXPECT_EQ(scan.ranges[4], 2.0f);
    auto block = message_from_yaml<sensor_msgs::msg::LaserScan>("ranges:\n- 1.5\n- 2.5\n");
    EXPECT_EQ(block.ranges, (std::vector<float>{1.5f, 2.5f}));
}

// What users type after "ros2 topic pub": block lines with quoted keys, nested messages in
// either style, arrays in flow and block style, one message written every way.
TEST(YamlValues, WhatPubUsersTypeReadsAsOneOdometry) {
    // Three spellings of one Odometry: all flow style, block lines with quoted keys mixing ' and
    // ", and all block style with the covariance written as a block list.
    const char* forms[] = {
        "{header: {frame_id: odom}, pose: {pose: {position: {x: 1.5, y: -2}},"
        " covariance: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,"
        " 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7]}, twist: {twist: {angular: {z: 0.5}}}}",
        "'header':\n  \"frame_id\": 'odom'\n'pose':\n  'pose':\n    'position': {'x': 1.5, "
        "\"y\": -2}\n  covariance: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,"
        " 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7]\n\"twist\": {twist: {angular: {z: 0.5}}}\n",
        "header:\n  frame_id: odom\npose:\n  pose:\n    position:\n      x: 1.5\n      y: -2\n"
        "  covariance:\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n"
        "  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n"
        "  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n  - 0\n"
        "  - 0\n  - 0\n  - 0\n  - 0\n  - 7\ntwist:\n  twist:\n    angular:\n      z: 0.5\n",
    };
    for (const char* text : forms) {
        auto odom = message_from_yaml<nav_msgs::msg::Odometry>(text);
        EXPECT_EQ(odom.header.frame_id, "odom") << text;
        EXPECT_EQ(odom.pose.pose.position.x, 1.5) << text;
        EXPECT_EQ(odom.pose.pose.position.y, -2.0) << text;
        EXPECT_EQ(odom.pose.covariance[35], 7.0) << text;
        EXPECT_EQ(odom.pose.covariance[0], 0.0) << text;
        EXPECT_EQ(odom.twist.twist.angular.z, 0.5) << text;
    }
    // Quoted keys on block lines, long enough that a parser reading freed text would be seen.
    std::string long_value(300, 'v');
    const std::pair<std::string, std::string> string_cases[] = {
        {"'data': " + long_value, long_value},
        {"\"data\": 'a: b'", "a: b"},
        {"'data':   \"x # y\"  # comment", "x # y"},
        {"'data': |\n  two\n  lines\n", "two\nlines\n"},
    };
    // The cases cover a colon and a # inside quotes, a trailing comment, and a literal block
    // scalar that keeps its final newline.
    for (const auto& [text, want] : string_cases)
        EXPECT_EQ(message_from_yaml<std_msgs::msg::String>(text).data, want) << text;
    auto scan = message_from_yaml<sensor_msgs::msg::LaserScan>(
        "'ranges': [1, 2.5]\n\"intensities\":\n  - 3\n  - 4\n");
    EXPECT_EQ(scan.ranges, (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(scan.intensities, (std::vector<float>{3.0f, 4.0f}));
}

TEST(YamlValues, MistakesAreNamed) {
    const std::pair<const char*, const char*> twist_cases[] = {
        {"{linea: {x: 1}}", "no field linea (fields here: linear, angular)"},
        {"{linear: {w: 1}}", "no field linear.w"},
        {"{linear: {x: abc}}", "linear.x: 'abc' is not a number"},
        {"{linear: 5}", "linear: expected a mapping"},
        {"{linear: {x: [1]}}", "linear.x: expected a single value"},
        {"{linear: {x: }}", "linear.x: no value given"},
        {"{linear: {x: 1}", "missing }"},
        {"[1, 2]", "must be a mapping"},
        {"linear x", "line 1"},
        {"linear:\n\tx: 1", "tabs"},
        {"{linear: {x: 'abc}}", "missing closing '"},
        {"'linear': {x: 1}\n 'angular': {z: 1}", "line 2"},
        {"{linear: [1, 2}", "cannot read the values (line 1, column"},
        {"{linear: {x: 1}, [1]: 2}", "a key must be a field name"},
    };
    // Only a part of each error must appear (find), so the messages may carry more context, such
    // as line and column.
    for (const auto& [text, why] : twist_cases) {
        std::string e = error_of([&] { message_from_yaml<geometry_msgs::msg::Twist>(text); });
        EXPECT_NE(e.find(why), std::string::npos) << text << " -> " << e;
    }
    // sec is bounded to the int32 range: 2147483648 is one past the largest value, and 1.5 is
    // refused for not being whole.
    const std::pair<const char*, const char*> other_cases[] = {
        {"{stamp: {sec: 1.5}}", "stamp.sec: '1.5' is not a whole number"},
        {"{stamp: {nanosec: -1}}", "stamp.nanosec: '-1' is not a whole number from 0"},
        {"{stamp: {sec: 2147483648}}", "to 2147483647"},
    };
    for (const auto& [text, why] : other_cases) {
        std::string e = error_of([&] { message_from_yaml<std_msgs::msg::Header>(text); });
        EXPECT_NE(e.find(why), std::string::npos) << text << " -> " << e;
    }
    std::string e = error_of(
        [] { message_from_yaml<geometry_msgs::msg::PoseWithCovariance>("{covariance: [1, 2]}"); });
    // covariance is a fixed array of 36, so a list of any other length is refused, with both
    // counts in the message.
    EXPECT_NE(e.find("exactly 36 values, not 2"), std::string::npos) << e;
}

// Nine levels of aliases, each repeating the one before nine times ("billion laughs"): 360
// bytes that would be 9^9 values written out.
std::string laughs(int levels, const std::string& first) {
    // With first a list of nine values and 9 levels, l8 holds nine copies of l7, and so on down to
    // l0, which gives 9^8 copies of l0 and 9^9 values in all.
    std::string text = "{data: x, l0: &l0 " + first;
    for (int level = 1; level < levels; ++level) {
        const std::string before = "*l" + std::to_string(level - 1);
        // Level k is an anchored flow list holding nine aliases of level k - 1.
        text += ", l" + std::to_string(level) + ": &l" + std::to_string(level) + " [" + before;
        for (int i = 1; i < 9; ++i) text += ", " + before;
        text += "]";
    }
    return text + "}";
}

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's or Clang's AddressSanitizer flag; AddressSpaceLimit then does nothing.
#define YAML_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YAML_TEST_ASAN 1
#endif
#endif

// While it lives, the process may map only `more` bytes beyond what it maps now, so that a
// read without its bound fails with std::bad_alloc instead of taking the machine's memory.
// Nothing under AddressSanitizer, whose shadow memory maps far more.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t more) {
#ifdef YAML_TEST_ASAN
        (void)more;
#else
        // If the current limit cannot be read, set_ stays false and the destructor changes
        // nothing.
        if (getrlimit(RLIMIT_AS, &before_) != 0) return;
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        // The first field of /proc/self/statm is the process's total mapped size, counted in
        // pages.
        if (!(statm >> pages)) return;
        rlimit limit = before_;
        // The new soft limit is the mapped size in bytes plus `more`, and never above the hard
        // limit, which unprivileged code cannot raise.
        limit.rlim_cur =
            std::min<rlim_t>(pages * rlim_t(sysconf(_SC_PAGESIZE)) + more, before_.rlim_max);
        // Only a successful setrlimit makes the destructor put the old limits back.
        set_ = setrlimit(RLIMIT_AS, &limit) == 0;
#endif
    }
    ~AddressSpaceLimit() {
        if (set_) setrlimit(RLIMIT_AS, &before_);
    }
    // Copying is deleted so that the old limits are restored once only.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit before_{};
    bool set_ = false;
};

TEST(YamlValues, AliasesAreWrittenOutWithinABound) {
    // An alias stands for a copy of its anchored mapping or list, so angular receives x: 0.5 too.
    auto t = message_from_yaml<geometry_msgs::msg::Twist>("{linear: &v {x: 0.5}, angular: *v}");
    EXPECT_EQ(t.linear.x, 0.5);
    EXPECT_EQ(t.angular.x, 0.5);
    auto s =
        message_from_yaml<sensor_msgs::msg::LaserScan>("{ranges: &r [1.0, 2.0], intensities: *r}");
    EXPECT_EQ(s.intensities, (std::vector<float>{1.0f, 2.0f}));
    // Many values, or a long text, repeated by aliases until they are too large.
    const std::string too_large[] = {
        laughs(9, "[lol, lol, lol, lol, lol, lol, lol, lol, lol]"),
        laughs(5, "'" + std::string(4000, 'x') + "'"),
        laughs(20, "[]"),
    };
    for (const std::string& text : too_large) {
        std::string e;
        {
            // 512 MiB (512 << 20) of room; a parser without a bound runs out of it and throws
            // std::bad_alloc instead of exhausting the machine.
            const AddressSpaceLimit limit(rlim_t(512) << 20);
            try {
                e = error_of([&] { message_from_yaml<std_msgs::msg::String>(text); });
            } catch (const std::bad_alloc&) {
                // Turned into a message so that the check below fails with that reason instead of
                // aborting the test.
                e = "no bound: it ran out of memory";
            }
        }
        EXPECT_NE(e.find("cannot read the values: with their aliases (*name) written out they "
                         "would be more than 1048576 characters long; write the values with "
                         "fewer aliases"),
                  std::string::npos)
            << text.size() << " bytes: " << e;
    }
    // The longest values that a command line takes (128 KiB an argument) are read whole.
    std::string ranges = "{ranges: [0";
    while (ranges.size() < 128 * 1024 - 4) ranges += ",0";
    EXPECT_EQ(message_from_yaml<sensor_msgs::msg::LaserScan>(ranges + "]}").ranges.size(),
              ranges.size() / 2 - 4);
}

TEST(YamlPrint, StringsAreQuotedOnlyWhereYamlNeedsIt) {
    // Text that YAML would read as a number or a boolean, or that holds ": ", a leading space or a
    // leading '-', is single-quoted with its quotes doubled; a newline forces double quotes with
    // an escape.
    const std::pair<const char*, const char*> cases[] = {
        {"hello", "hello"},
        {"0,0.085,0.12", "0,0.085,0.12"},
        {"", "''"},
        {"1.57", "'1.57'"},
        {"10", "'10'"},
        {"true", "'true'"},
        {"a: b", "'a: b'"},
        {"it's", "it's"},
        {"'q'", "'''q'''"},
        {" lead", "' lead'"},
        {"two\nlines", "\"two\\nlines\""},
        {"-x", "'-x'"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(rosdds_topic::yaml_string(text), want) << text;
}

TEST(YamlPrint, FloatsAsPythonWritesThem) {
    // Like Python's repr: the shortest text that reads back as the same double, a ".0" on whole
    // numbers, two-digit exponents, and float values widened to double keep their full digits.
    EXPECT_EQ(rosdds_topic::yaml_float(0.1), "0.1");
    EXPECT_EQ(rosdds_topic::yaml_float(1.0), "1.0");
    EXPECT_EQ(rosdds_topic::yaml_float(-0.0), "-0.0");
    EXPECT_EQ(rosdds_topic::yaml_float(1e-5), "1.0e-05");
    EXPECT_EQ(rosdds_topic::yaml_float(1.5e16), "1.5e+16");
    EXPECT_EQ(rosdds_topic::yaml_float(double(0.1f)), "0.10000000149011612");
    EXPECT_EQ(rosdds_topic::yaml_float(-INFINITY), "-.inf");
    EXPECT_EQ(rosdds_topic::yaml_float(NAN), ".nan");
}

TEST(YamlPrint, MessagesAsBlockYaml) {
    sensor_msgs::msg::LaserScan scan;
    scan.header.frame_id = "laser";
    scan.header.stamp.sec = 7;
    scan.range_max = 3.5f;
    scan.ranges = {1.0f, INFINITY};
    std::string text = printed(scan);
    // Fields that are not set print as 0 or 0.0, an empty sequence as [], and sequence items as "-
    // " lines at their parent's indent.
    EXPECT_EQ(text,
              "header:\n"
              "  stamp:\n"
              "    sec: 7\n"
              "    nanosec: 0\n"
              "  frame_id: laser\n"
              "angle_min: 0.0\n"
              "angle_max: 0.0\n"
              "angle_increment: 0.0\n"
              "time_increment: 0.0\n"
              "scan_time: 0.0\n"
              "range_min: 0.0\n"
              "range_max: 3.5\n"
              "ranges:\n"
              "- 1.0\n"
              "- .inf\n"
              "intensities: []\n");
    // With no_arr, sequences print as a quoted placeholder naming the element type and length, and
    // fixed arrays name their size.
    EXPECT_NE(printed(scan, true).find("ranges: '<sequence type: float, length: 2>'\n"),
              std::string::npos);

    sensor_msgs::msg::Image image;
    image.data.assign(3000, 7);
    image.is_bigendian = 1;
    std::string short_form = printed(image, true);
    EXPECT_NE(short_form.find("is_bigendian: 1\n"), std::string::npos);
    EXPECT_NE(short_form.find("data: '<sequence type: uint8, length: 3000>'\n"), std::string::npos);
    geometry_msgs::msg::PoseWithCovariance pose;
    EXPECT_NE(printed(pose, true).find("covariance: '<array type: double[36]>'"),
              std::string::npos);
}

// What echo prints, pub reads back to the same message.
TEST(YamlPrint, EchoOutputReadsBackAsTheSameMessage) {
    // The round trip depends on the quoting and float rules above: "1.5" must stay text,
    // 0.7071067811865476 and 1e-9 must read back exactly, and -0.0 must keep its sign.
    nav_msgs::msg::Odometry odom;
    odom.header.frame_id = "odom";
    odom.child_frame_id = "1.5";
    odom.pose.pose.position.x = -1.35;
    odom.pose.pose.orientation.w = 0.7071067811865476;
    odom.pose.covariance[5] = 1e-9;
    odom.twist.twist.angular.z = -0.0;
    auto back = message_from_yaml<nav_msgs::msg::Odometry>(printed(odom));
    EXPECT_EQ(back.header.frame_id, "odom");
    EXPECT_EQ(back.child_frame_id, "1.5");
    EXPECT_EQ(back.pose.pose.position.x, -1.35);
    EXPECT_EQ(back.pose.pose.orientation.w, 0.7071067811865476);
    EXPECT_EQ(back.pose.covariance[5], 1e-9);
    EXPECT_TRUE(std::signbit(back.twist.twist.angular.z));
}

}  // namespace
