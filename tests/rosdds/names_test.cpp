// Topic names, node names and the domain id from the environment.

#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each pair is a ROS name and the DDS topic name expected for it. Absolute and relative names map
// to the same name with the "rt/" prefix, so "scan" and "/scan" both give "rt/scan".
TEST(TopicName, RosNamesGetThePrefixOfRos2) {
    const std::pair<const char*, const char*> cases[] = {
        {"/scan", "rt/scan"},
        {"scan", "rt/scan"},
        {"/camera_urdf/image_raw", "rt/camera_urdf/image_raw"},
        {"/mycontrol", "rt/mycontrol"},
        {"/a1/_b", "rt/a1/_b"},
    };
    for (const auto& [ros, dds] : cases) EXPECT_EQ(rosdds::dds_topic_name(ros), dds) << ros;
}

// Each pair is a name that must be refused and a piece of text the error must contain. A throw for
// some other reason still fails the check.
TEST(TopicName, InvalidNamesAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},      {"/", "names no topic"},  {"/scan/", "end with /"},
        {"/a//b", "//"},    {"/bad name", "' '"},     {"/1scan", "digit"},
        {"/a/2b", "digit"}, {"~/private", "private"}, {"/ü", "not allowed"},
    };
    for (const auto& [name, why] : cases) {
        try {
            rosdds::dds_topic_name(name);
            // This line is reached only when dds_topic_name returns instead of throwing.
            ADD_FAILURE() << "accepted \"" << name << "\"";
        } catch (const rosdds::Error& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

// The id is read when init() runs, so every setenv is followed by init(). An empty value gives 0,
// and so does an unset variable, which is checked after the loop.
TEST(DomainId, ComesFromRosDomainId) {
    const std::pair<const char*, int> good[] = {{"", 0}, {"0", 0}, {"42", 42}, {"232", 232}};
    for (const auto& [text, id] : good) {
        setenv("ROS_DOMAIN_ID", text, 1);
        rosdds::init();
        EXPECT_EQ(rosdds::domain_id(), id) << text;
    }
    unsetenv("ROS_DOMAIN_ID");
    rosdds::init();
    EXPECT_EQ(rosdds::domain_id(), 0);
    // Each of these makes init() throw: out of range, negative, not a number, a fraction, a
    // leading space, far too large. The error text must name the variable.
    for (const char* bad : {"233", "-1", "abc", "1.5", " 3", "9999"}) {
        setenv("ROS_DOMAIN_ID", bad, 1);
        try {
            rosdds::init();
            ADD_FAILURE() << "accepted ROS_DOMAIN_ID=" << bad;
        } catch (const rosdds::Error& e) {
            EXPECT_NE(std::string(e.what()).find("ROS_DOMAIN_ID"), std::string::npos);
        }
    }
    unsetenv("ROS_DOMAIN_ID");
    // An id passed to init() directly is checked as well, and 233 is refused just as it is from
    // the environment.
    EXPECT_THROW(rosdds::init(233), rosdds::Error);
    rosdds::shutdown();
}

}  // namespace
