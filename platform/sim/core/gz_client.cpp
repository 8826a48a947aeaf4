/*
 * Carries out one gz command line against a running simulator. It parses the arguments, reads the
 * model file when spawning, sends one HTTP request to the control server, and turns the answer
 * into an exit code and output text. Bad usage gives exit code 2. An unreadable file, an
 * unreachable server or a refused request gives 1, with a message for standard error.
 */
#include "gz_client.h"

#include "command_line.h"
#include "xml_read.h"

#include <httplib.h>

#include <cstdio>
#include <sstream>

namespace sim {

namespace {

// Seventeen significant digits, so the server parses back exactly the double given on the command
// line.
std::string text_of(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// Strips only trailing newlines, such as the one that ends each server reply.
std::string trimmed(std::string t) {
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

// Reads whitespace-separated key value pairs, as in the "key value" lines of the /stats reply.
std::map<std::string, std::string> stats_fields(const std::string& body) {
    std::map<std::string, std::string> out;
    std::istringstream in(body);
    std::string key, value;
    while (in >> key >> value) out[key] = value;
    return out;
}

}  // namespace

GzOutcome run_gz(const std::vector<std::string>& args, const MasterAddress& server) {
    GzOutcome o;
    GzCommand c;
    try {
        c = parse_gz_command(args);
    } catch (const UsageError& e) {
        o.exit_code = 2;
        // The usage shown is for the topic named by the first argument.
        o.err = std::string("gz: ") + e.what() + "\n" + gz_usage(args.empty() ? "" : args[0]);
        return o;
    }
    // help writes usage to standard output with exit code 0 and contacts no server.
    if (c.kind == GzCommand::help) {
        o.out = gz_usage(c.topic);
        return o;
    }
    std::string body;
    // The file is read before any connection is made, so a missing file fails even when no server
    // runs.
    if (c.kind == GzCommand::model_spawn) {
        try {
            body = read_text_file(c.file);
        } catch (const ModelFileError& e) {
            o.exit_code = 1;
            o.err = "gz: cannot spawn model \"" + c.name + "\": " + e.what() + "\n";
            return o;
        }
    }
    httplib::Client http(server.host, server.port);
    // Connecting gives up after 3 seconds; reads and writes, such as a large spawn body, get 30.
    http.set_connection_timeout(3, 0);
    http.set_read_timeout(30, 0);
    http.set_write_timeout(30, 0);
    httplib::Params params;
    std::string path;
    bool post = true;
    switch (c.kind) {
        case GzCommand::model_spawn:
            path = "/model/spawn";
            params = {{"name", c.name},    {"source", c.file},  {"x", text_of(c.x)},
                      {"y", text_of(c.y)}, {"z", text_of(c.z)}, {"yaw", text_of(c.yaw)}};
            break;
        case GzCommand::model_delete:
            path = "/model/delete";
            params = {{"name", c.name}};
            break;
        case GzCommand::model_info:
            path = "/model/info";
            params = {{"name", c.name}};
            post = false;
            break;
        case GzCommand::world_reset:
            path = "/world/reset";
            params = {{"time", c.reset_time ? "1" : "0"}, {"models", c.reset_models ? "1" : "0"}};
            break;
        case GzCommand::world_pause:
            path = "/world/pause";
            params = {{"value", c.pause ? "1" : "0"}};
            break;
        case GzCommand::world_step:
            path = "/world/step";
            break;
        case GzCommand::stats:
            path = "/stats";
            post = false;
            break;
        case GzCommand::help:
            break;
    }
    // Parameters travel in the query string. Only spawn sends a body, the file text; the other
    // POSTs send an empty one.
    const std::string target = httplib::append_query_params(path, params);
    httplib::Result res =
        post ? http.Post(target, body, "application/octet-stream") : http.Get(target);
    // An empty result means no answer came back at all, as with a refused connection.
    if (!res) {
        o.exit_code = 1;
        o.err = "gz: no simulator answers at " + server.uri + " (" +
                httplib::to_string(res.error()) +
                "): start gzserver or gazebo first, or set GAZEBO_MASTER_URI to its address\n";
        return o;
    }
    if (res->status != 200) {
        o.exit_code = 1;
        // The server's plain-text reason becomes the message; an empty body falls back to the
        // status number.
        std::string what = trimmed(res->body);
        if (what.empty()) what = "status " + std::to_string(res->status);
        const std::string doing =
            c.kind == GzCommand::model_spawn    ? "cannot spawn model \"" + c.name + "\": "
            : c.kind == GzCommand::model_delete ? "cannot delete model \"" + c.name + "\": "
            : c.kind == GzCommand::model_info   ? "no information on model \"" + c.name + "\": "
                                                : "the request failed: ";
        o.err = "gz: " + doing + what + "\n";
        return o;
    }
    // Successful commands other than info and stats print nothing.
    if (c.kind == GzCommand::model_info) o.out = res->body;
    if (c.kind == GzCommand::stats) {
        // A missing field reads as an empty string, which atof turns into 0.
        auto f = stats_fields(res->body);
        char line[200];
        // For example, recent factor 0.95, sim_time 12.5, real_time 13 and paused 0 print
        // "Factor[0.95] SimTime[12.50] RealTime[13.00] Paused[F]".
        std::snprintf(line, sizeof line, "Factor[%.2f] SimTime[%.2f] RealTime[%.2f] Paused[%s]\n",
                      std::atof(f["recent_real_time_factor"].c_str()),
                      std::atof(f["sim_time"].c_str()), std::atof(f["real_time"].c_str()),
                      f["paused"] == "1" ? "T" : "F");
        o.out = line;
    }
    return o;
}

}  // namespace sim
