/*
 * Turns the server's arguments into ServerOptions. parse_server_options walks them once, taking
 * the next argument as the value of --host, --port, --cert or --key and collecting every other
 * non-option word as a candidate data folder; it then checks the combination as a whole.
 * parse_port validates the port text, and each fault throws UsageError with its reason.
 */
#include "server_options.h"

#include <charconv>

namespace evalserver {

const char* const usage_line =
    "usage: evalserver [--host ADDRESS] [--port PORT] [--cert CERT.pem --key KEY.pem] DATA_FOLDER";

namespace {

// from_chars must consume the whole text, so "80x" and " 80" are refused and a leading "+" is not
// read; the range check keeps 0 for "any free port".
int parse_port(const std::string& text) {
    int port = -1;
    const auto end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, port);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || port < 0 || port > 65535)
        throw UsageError("--port takes a number from 0 to 65535 (0: any free port), not \"" + text +
                         "\"");
    return port;
}

}  // namespace

ServerOptions parse_server_options(const std::vector<std::string>& args) {
    ServerOptions options;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--host" || arg == "--port" || arg == "--cert" || arg == "--key") {
            // The value is the next argument whatever it looks like, so "--host --port" takes
            // "--port" as the host.
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--host") {
                if (value.empty()) throw UsageError("--host needs an address");
                options.host = value;
            } else if (arg == "--port") {
                options.port = parse_port(value);
            } else if (arg == "--cert") {
                options.cert_file = value;
            } else {
                options.key_file = value;
            }
            continue;
        }
        // A lone "-" is not taken as an option here and counts as a folder name.
        if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
        folders.push_back(arg);
    }
    // With help asked for, the remaining checks are skipped, so "--help" alone succeeds without a
    // data folder.
    if (options.help) return options;
    if (options.cert_file.empty() != options.key_file.empty())
        throw UsageError("--cert and --key go together: give both for HTTPS, neither for HTTP");
    if (folders.size() != 1)
        throw UsageError(folders.empty() ? "no data folder given"
                                         : "more than one data folder given");
    if (folders[0].empty()) throw UsageError("the data folder name is empty");
    options.data_dir = folders[0];
    return options;
}

}  // namespace evalserver
