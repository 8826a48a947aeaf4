/*
 * Parses the command lines of the simulator server and of the gz tool and builds their help texts.
 * parse_server_options first splits blank-holding option arguments into words, then reads flags,
 * option values and at most one world file into ServerOptions. parse_gz_command reads the first
 * word as the tool and that tool's options into one GzCommand. Both report faults by throwing
 * UsageError, and parse_number is their shared check for numeric values.
 */
#include "command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sim {

// strtod must stop exactly at the text's end, so "1.5m" is refused. ERANGE catches "1e400" and
// isfinite catches "inf" and "nan". strtod skips leading blanks, so " 2" passes.
double parse_number(const std::string& text, const std::string& what) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (text.empty() || end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
        throw UsageError(what + " needs a number, not \"" + text + "\"");
    }
    return v;
}

static std::vector<std::string> split_words(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        // Only arguments starting with "-" are split, so a world file path with blanks stays one
        // argument, while "--verbose -s lib.so" becomes three words.
        if (!a.empty() && a[0] == '-' && a.find_first_of(" \t") != std::string::npos) {
            std::istringstream words(a);
            std::string w;
            while (words >> w) out.push_back(w);
        } else {
            out.push_back(a);
        }
    }
    return out;
}

ServerOptions parse_server_options(const std::vector<std::string>& raw) {
    const std::vector<std::string> args = split_words(raw);
    ServerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value() advances i past the value it returns, so the loop's ++i then moves to the next
        // option; at the end of the list it throws instead.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-v" || a == "--version") {
            o.version = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "-u" || a == "--pause") {
            o.paused = true;
        } else if (a == "-s" || a == "--server-plugin") {
            o.plugins.push_back(value());
        } else if (a == "-e" || a == "--physics") {
            // The engine name is checked against four names but not stored.
            const std::string engine = value();
            if (engine != "ode" && engine != "bullet" && engine != "dart" && engine != "simbody") {
                throw UsageError("unknown physics engine \"" + engine + "\"");
            }
        } else if (a == "--seed") {
            // The seed is only checked to be a number and is then dropped.
            parse_number(value(), "--seed");
        } else if (a == "--minimal_comms" || a == "--lockstep") {
            // Accepted; the kinematic world steps the same way either way.
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option \"" + a + "\"");
        } else if (!o.world.empty()) {
            throw UsageError("more than one world file given (\"" + o.world + "\" and \"" + a +
                             "\")");
        } else {
            o.world = a;
        }
    }
    return o;
}

std::string server_usage(const std::string& program) {
    return "Usage: " + program +
           " [options] [WORLD_FILE]\n"
           "Runs the kinematic maze simulator on the world file (an empty world without one).\n"
           "  -h, --help               this text\n"
           "  -v, --version            the version\n"
           "  --verbose                report what is loaded and every request\n"
           "  -u, --pause              start with the world paused\n"
           "  -s, --server-plugin ARG  load a system plug-in (libgazebo_ros_init.so and\n"
           "                           libgazebo_ros_factory.so are built in)\n"
           "  -e, --physics ARG        physics engine name (accepted; motion is kinematic)\n"
           "The server listens at GAZEBO_MASTER_URI (default http://localhost:11345);\n"
           "topics go to the ROS 2 domain ROS_DOMAIN_ID (default 0).\n";
}

GzCommand parse_gz_command(const std::vector<std::string>& args) {
    GzCommand c;
    // With no arguments or a help request, kind stays help, and the topic is the next word, if
    // any, for gz_usage.
    if (args.empty() || args[0] == "help" || args[0] == "-h" || args[0] == "--help") {
        c.topic = args.size() > 1 ? args[1] : "";
        return c;
    }
    const std::string tool = args[0];
    auto need_value = [&](size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw UsageError("option " + args[i] + " needs a value");
        return args[++i];
    };
    if (tool == "model") {
        // Each flag records that its action was named. A repeated flag still counts once, and a
        // repeated -f keeps the last file.
        bool spawn = false, remove = false, info = false;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "-h" || a == "--help") {
                c.kind = GzCommand::help;
                c.topic = "model";
                return c;
            } else if (a == "-m" || a == "--model-name") {
                c.name = need_value(i);
            } else if (a == "-f" || a == "--spawn-file") {
                c.file = need_value(i);
                spawn = true;
            } else if (a == "-d" || a == "--delete") {
                remove = true;
            } else if (a == "-i" || a == "--info") {
                info = true;
            } else if (a == "-w" || a == "--world-name") {
                // The world name is read and discarded, but its value must still be present.
                need_value(i);
            } else if (a == "-x" || a == "-y" || a == "-z" || a == "-R" || a == "-P" || a == "-Y") {
                const double v = parse_number(need_value(i), "option " + a);
                // The letter after "-" picks the slot by its place in "xyzRPY": "-P 0.5" finds 'P'
                // at 4 and sets pitch to 0.5. A repeated option keeps the last value.
                double* slot[] = {&c.x, &c.y, &c.z, &c.roll, &c.pitch, &c.yaw};
                const std::string names = "xyzRPY";
                *slot[names.find(a[1])] = v;
            } else {
                throw UsageError("gz model: unknown option \"" + a + "\"");
            }
        }
        // The bools add as 0 or 1, so the sum is 1 only when exactly one action was given; giving
        // none or two both fail.
        if (spawn + remove + info != 1) {
            throw UsageError("gz model: give exactly one of -f FILE, -d and -i");
        }
        // Every model action needs the name, spawn and info as well as delete.
        if (c.name.empty()) throw UsageError("gz model: give the model's name with -m NAME");
        c.kind = spawn    ? GzCommand::model_spawn
                 : remove ? GzCommand::model_delete
                          : GzCommand::model_info;
        return c;
    }
    if (tool == "world") {
        bool any = false;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "-h" || a == "--help") {
                c.kind = GzCommand::help;
                c.topic = "world";
                return c;
            } else if (a == "-r" || a == "--reset-all") {
                // -r sets both reset flags, while -t and -o each set one; all three share kind
                // world_reset.
                c.reset_time = c.reset_models = true;
                c.kind = GzCommand::world_reset;
            } else if (a == "-t" || a == "--reset-time") {
                c.reset_time = true;
                c.kind = GzCommand::world_reset;
            } else if (a == "-o" || a == "--reset-models") {
                c.reset_models = true;
                c.kind = GzCommand::world_reset;
            } else if (a == "-p" || a == "--pause") {
                const std::string v = need_value(i);
                if (v == "1" || v == "true") {
                    c.pause = true;
                } else if (v == "0" || v == "false") {
                    c.pause = false;
                } else {
                    throw UsageError("gz world: -p takes 1 or 0, not \"" + v + "\"");
                }
                c.kind = GzCommand::world_pause;
            } else if (a == "-s" || a == "--step") {
                c.kind = GzCommand::world_step;
            } else if (a == "-w" || a == "--world-name") {
                // The continue skips the one-action check, so -w may appear alongside an action.
                need_value(i);
                continue;
            } else {
                throw UsageError("gz world: unknown option \"" + a + "\"");
            }
            // The check runs after the option is applied, so the second action throws; "-t -o" is
            // refused rather than merged into a full reset.
            if (any) throw UsageError("gz world: give one action at a time");
            any = true;
        }
        if (!any) throw UsageError("gz world: give an action (-r, -t, -o, -p 1|0 or -s)");
        return c;
    }
    if (tool == "stats") {
        // stats accepts nothing after it.
        if (args.size() > 1) throw UsageError("gz stats takes no options here");
        c.kind = GzCommand::stats;
        return c;
    }
    // Any other first word ends here, including an option placed before the tool name, as in "gz
    // -v model".
    throw UsageError("unknown command \"" + tool + "\"; the commands are model, world and stats");
}

// Returns the model or world text for those topics and the general text for any other topic, the
// empty one included.
std::string gz_usage(const std::string& topic) {
    if (topic == "model") {
        return "gz model -m NAME -f FILE [-x X -y Y -z Z -R ROLL -P PITCH -Y YAW]\n"
               "    spawn the robot model file FILE (URDF) under NAME at the pose\n"
               "gz model -m NAME -d    delete the model\n"
               "gz model -m NAME -i    print the model's pose and speeds\n";
    }
    if (topic == "world") {
        return "gz world -r       reset time and models (models back to their spawn poses)\n"
               "gz world -t       reset time only\n"
               "gz world -o       reset models only\n"
               "gz world -p 1|0   pause or run\n"
               "gz world -s       one step (while paused)\n";
    }
    return "Usage: gz COMMAND [options]\n"
           "Commands: model, world, stats; gz help COMMAND for its options.\n"
           "The server is the one at GAZEBO_MASTER_URI (default http://localhost:11345).\n";
}

}  // namespace sim
