// rosdds_topic: publish on and echo ROS 2 topics, as the ROS 2 command line's
// "topic pub" and "topic echo" do, for the message types that rosdds carries.

#include "topic_command.h"
#include "yaml_value.h"

#include <rosdds/rosdds.h>
#include <rosdds/station_dds.h>

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text ends with the heading of the type list; usage_error and --help print the names from
// topic_types() after it, so the list of types lives only in the table.
const char* const kUsage =
    "usage: rosdds_topic pub [-1 | --once] [-t N | --times N] [-r HZ | --rate HZ]\n"
    "                        [-w N | --wait-matching-subscriptions N] [--qos-depth N]\n"
    "                        TOPIC TYPE [VALUES]\n"
    "       rosdds_topic echo [--once] [-n N | --count N] [--no-arr] [--qos-depth N] TOPIC TYPE\n"
    "\n"
    "pub sends VALUES, the message's fields in YAML, at RATE times a second (default 1) until\n"
    "interrupted, or TIMES times (--once: one time, after a subscription has matched).\n"
    "Fields not named keep their defaults. Examples:\n"
    "  rosdds_topic pub --once /mycontrol std_msgs/msg/String \"data: 0,0.085,0.12\"\n"
    "  rosdds_topic pub -r 10 /cmd_vel geometry_msgs/msg/Twist \"{linear: {x: 0.1}, angular: "
    "{z: 0.5}}\"\n"
    "echo prints every message as YAML followed by ---, until interrupted or COUNT messages\n"
    "(--once: one); --no-arr prints sequences and arrays as their length only.\n"
    "\n"
    "The DDS domain is ROS_DOMAIN_ID (default 0). TYPE is one of:\n";

// Writes to stderr and returns 2, the status that main also uses for values that cannot be read,
// so every input mistake exits the same way.
int usage_error(const std::string& why) {
    std::cerr << "rosdds_topic: " << why << "\n\n" << kUsage;
    for (const auto& t : rosdds_topic::topic_types()) std::cerr << "  " << t.name << '\n';
    return 2;
}

// Accepts only a base-10 integer that fills the whole text and is at least min: "5" passes, "5x"
// and "" fail, and with min 1 "0" fails. The empty check is needed because strtol leaves end at
// the start of an empty text, where it already points at the terminator.
long parse_count(const std::string& option, const std::string& text, long min) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < min)
        throw std::invalid_argument(option + " needs a whole number of at least " +
                                    std::to_string(min) + ", not \"" + text + "\"");
    return n;
}

double parse_rate(const std::string& text) {
    char* end = nullptr;
    double r = std::strtod(text.c_str(), &end);
    // !(r > 0) also turns away NaN, for which every comparison is false; "0.5" passes and means
    // one message every 2 seconds.
    if (text.empty() || *end != '\0' || !(r > 0) || r > 1e6)
        throw std::invalid_argument("--rate needs a number of messages a second above 0, not \"" +
                                    text + "\"");
    return r;
}

// Ends the spin or the publish loop on SIGINT and SIGTERM.
void stop_on_signals() {
    // The signals are blocked in this thread before rosdds::init runs, so any thread created
    // afterwards inherits the mask and only sigwait takes them; the first SIGINT or SIGTERM calls
    // rosdds::shutdown, which makes rosdds::ok() false.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig = 0;
        sigwait(&set, &sig);
        rosdds::shutdown();
    }).detach();
}

int run(const std::vector<std::string>& args) {
    // No arguments is an error with status 2; -h or --help as the first argument prints the usage
    // and the types to stdout and returns 0.
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        if (args.empty()) return usage_error("a command is missing");
        std::cout << kUsage;
        for (const auto& t : rosdds_topic::topic_types()) std::cout << "  " << t.name << '\n';
        return 0;
    }
    const std::string command = args[0];
    if (command != "pub" && command != "echo")
        return usage_error("unknown command \"" + command + "\" (use pub or echo)");

    rosdds_topic::PubOptions pub;
    rosdds_topic::EchoOptions echo;
    std::vector<std::string> positional;
    try {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Takes the next argument as the option's value and moves i past it, so the loop does
            // not read it again as positional; throws when the option comes last.
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
                return args[++i];
            };
            if (a == "--qos-depth") {
                // Both commands take --qos-depth and both depths are set, though only the running
                // command's is used.
                pub.depth = echo.depth = static_cast<std::size_t>(parse_count(a, value(), 1));
            } else if (command == "pub" && (a == "-1" || a == "--once")) {
                pub.times = 1;
            } else if (command == "pub" && (a == "-t" || a == "--times")) {
                pub.times = parse_count(a, value(), 1);
            } else if (command == "pub" && (a == "-r" || a == "--rate")) {
                pub.rate_hz = parse_rate(value());
            } else if (command == "pub" && (a == "-w" || a == "--wait-matching-subscriptions")) {
                pub.wait_for = parse_count(a, value(), 0);
            } else if (command == "echo" && a == "--once") {
                echo.count = 1;
            } else if (command == "echo" && (a == "-n" || a == "--count")) {
                echo.count = parse_count(a, value(), 1);
            } else if (command == "echo" && a == "--no-arr") {
                echo.no_arr = true;
            } else if (a.size() > 1 && a[0] == '-') {
                throw std::invalid_argument("unknown option " + a + " for " + command);
            } else {
                positional.push_back(a);
            }
        }
    } catch (const std::invalid_argument& e) {
        return usage_error(e.what());
    }
    // pub takes TOPIC TYPE VALUES and echo only TOPIC TYPE; positional[most] is the first extra
    // one, shown because unquoted VALUES split into several arguments.
    const std::size_t most = command == "pub" ? 3 : 2;
    if (positional.size() < 2) return usage_error("TOPIC and TYPE are needed");
    if (positional.size() > most)
        return usage_error("too many arguments (put VALUES in quotes): \"" + positional[most] +
                           "\"");
    const rosdds_topic::TopicType* type = rosdds_topic::find_type(positional[1]);
    if (!type) return usage_error("unknown message type \"" + positional[1] + "\"");
    pub.topic = echo.topic = positional[0];
    if (positional.size() == 3) pub.values = positional[2];
    try {
        rosdds::dds_topic_name(pub.topic);  // a bad name fails before DDS starts
    } catch (const rosdds::Error& e) {
        return usage_error(e.what());
    }

    // stop_on_signals comes before rosdds::init so that the blocked mask is already in place when
    // init runs.
    rosdds::use_station_dds("rosdds_topic");
    stop_on_signals();
    rosdds::init();
    // Calls the instantiation chosen for the type through the table's function pointers.
    return command == "pub" ? type->pub(pub, std::cout) : type->echo(echo, std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // YamlError from reading VALUES exits with 2, like a usage error; any other std::exception
        // exits with 1.
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const rosdds_topic::YamlError& e) {
        std::cerr << "rosdds_topic: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "rosdds_topic: " << e.what() << '\n';
        return 1;
    }
}
