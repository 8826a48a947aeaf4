// The settings that a node's DDS domain runs with, read from Cyclone's own trace of its
// configuration: new participants are answered up to 250 ms later in every setup, a user's URI
// that sets the delay itself wins, and ROS_LOCALHOST_ONLY=1 brings the loopback file's
// settings unless the URI selects interfaces.

#include <rosdds/rosdds.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include "dds_domain.h"

namespace {

const int kDomain = testsupport::test_domain();

// The value that the trace gives a setting ("250 ms"), or "" when it does not name it.
std::string traced(const std::string& trace, const std::string& setting) {
    const std::string key = "config: Domain/" + setting + ": ";
    const auto at = trace.find(key);
    if (at == std::string::npos) return "";
    const auto from = at + key.size();
    const auto end = trace.find(" {", from);
    return trace.substr(from, end == std::string::npos ? end : end - from);
}

struct Case {
    const char* name;
    bool localhost_only;
    std::string uri;  // laid over the tracing settings
    const char* delay;
    const char* message_size;  // the loopback file's 65500 B or Cyclone's own 14720 B
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DomainConfig : public ::testing::TestWithParam<Case> {};

TEST_P(DomainConfig, RunsWithTheAnswerDelayAndTheUsersSettingsOverIt) {
    const Case& c = GetParam();
    const std::string trace_file =
        ::testing::TempDir() + "rosdds_config_" + std::to_string(getpid()) + "_" + c.name + ".log";
    const std::string uri = "<Tracing><Category>config</Category><OutputFile>" + trace_file +
                            "</OutputFile></Tracing>" + c.uri;
    const char* old = std::getenv("CYCLONEDDS_URI");
    const std::string kept = old ? old : "";
    ::setenv("CYCLONEDDS_URI", uri.c_str(), 1);
    if (c.localhost_only)
        ::setenv("ROS_LOCALHOST_ONLY", "1", 1);
    else
        ::unsetenv("ROS_LOCALHOST_ONLY");
    rosdds::init(kDomain);
    { rosdds::Node node("config_probe"); }  // the domain goes with the last node
    rosdds::shutdown();
    ::setenv("CYCLONEDDS_URI", kept.c_str(), 1);
    ::unsetenv("ROS_LOCALHOST_ONLY");

    std::ifstream in(trace_file);
    const std::string trace{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(trace_file.c_str());
    ASSERT_FALSE(trace.empty()) << "no trace in " << trace_file;
    EXPECT_EQ(traced(trace, "Internal/SPDPResponseMaxDelay/#text"), c.delay);
    EXPECT_EQ(traced(trace, "General/MaxMessageSize/#text"), c.message_size);
}

const char kLoByName[] =
    "<General><Interfaces><NetworkInterface name=\"lo\"/></Interfaces></General>";

INSTANTIATE_TEST_SUITE_P(
    Setups, DomainConfig,
    ::testing::Values(
        Case{"UriWithoutTheDelay", false, "", "250 ms", "14720 B"},
        Case{"UriWithADelayOfItsOwn", false,
             "<Internal><SPDPResponseMaxDelay>100ms</SPDPResponseMaxDelay></Internal>", "100 ms",
             "14720 B"},
        Case{"LocalhostOnly", true, "", "250 ms", "65500 B"},
        Case{"LocalhostOnlyUriWithADelayOfItsOwn", true,
             "<Internal><SPDPResponseMaxDelay>0ms</SPDPResponseMaxDelay></Internal>", "0 s",
             "65500 B"},
        Case{"LocalhostOnlyUriSelectingInterfaces", true, kLoByName, "250 ms", "14720 B"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
