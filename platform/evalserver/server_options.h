#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace evalserver {

extern const char* const usage_line;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8000;  // 0: any free port
    std::string cert_file;
    std::string key_file;
    std::string data_dir;
    bool help = false;
};

// A command line that cannot be used; the text says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program name.
ServerOptions parse_server_options(const std::vector<std::string>& args);

}  // namespace evalserver
