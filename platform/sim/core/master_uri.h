#pragma once

// The server's address as GAZEBO_MASTER_URI gives it ("http://localhost:11345" by default).

#include <stdexcept>
#include <string>

namespace sim {

struct MasterAddress {
    std::string host;  // as connected to and bound: "localhost" becomes 127.0.0.1
    int port = 11345;
    std::string uri;  // as given, for messages
};

// Reads GAZEBO_MASTER_URI from the environment; throws std::invalid_argument with a message
// that names the variable and its value when it is not of the form [http://]HOST[:PORT].
MasterAddress master_address();
MasterAddress parse_master_uri(const std::string& text);

}  // namespace sim
