/*
 * Turns the GAZEBO_MASTER_URI text into a host and port, accepting an optional http scheme and
 * trailing slashes.
 */
#include "master_uri.h"

#include <cstdlib>

namespace sim {

MasterAddress parse_master_uri(const std::string& text) {
    MasterAddress out;
    // Empty text means the default address, but error messages still quote the text as given.
    out.uri = text.empty() ? "http://localhost:11345" : text;
    std::string rest = out.uri;
    auto bad = [&](const std::string& why) {
        return std::invalid_argument("GAZEBO_MASTER_URI=\"" + text + "\" " + why +
                                     "; give it as http://HOST:PORT, e.g. http://localhost:11345");
    };
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        if (rest.substr(0, scheme) != "http") throw bad("does not use http");
        rest = rest.substr(scheme + 3);
    }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find('/') != std::string::npos) throw bad("holds a path");
    const size_t colon = rest.rfind(':');
    std::string host = rest;
    // Without a colon, the default port 11345 stays.
    if (colon != std::string::npos) {
        host = rest.substr(0, colon);
        const std::string port = rest.substr(colon + 1);
        // Allowing at most five digits keeps stoi from overflowing before the range check.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos) {
            throw bad("has no valid port");
        }
        out.port = std::stoi(port);
        if (out.port < 1 || out.port > 65535) throw bad("has a port outside 1 to 65535");
    }
    if (host.empty()) throw bad("has no host");
    if (host.find_first_of(" \t@") != std::string::npos) throw bad("has no valid host");
    out.host = host == "localhost" ? "127.0.0.1" : host;
    return out;
}

MasterAddress master_address() {
    const char* env = std::getenv("GAZEBO_MASTER_URI");
    return parse_master_uri(env ? env : "");
}

}  // namespace sim
