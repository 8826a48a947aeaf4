#include "evalclient/score_upload.h"

#include <cctype>
#include <stdexcept>

namespace evalclient {

bool is_http_address(const std::string& address) {
    const auto starts_with = [&](const std::string& scheme) {
        if (address.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
        }
        return true;
    };
    return starts_with("http://") || starts_with("https://");
}

std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record, int total_seconds) {
    if (!is_http_address(base_server))
        throw std::invalid_argument("the evaluation server address \"" + base_server +
                                    "\" does not start with https:// or http://; set it so");
    return {"-X",
            "POST",
            "--silent",
            "--show-error",
            "--fail-with-body",
            "--connect-timeout",
            std::to_string(score_upload_connect_seconds),
            "--max-time",
            std::to_string(total_seconds),
            "--data-urlencode",
            "username=" + username,
            "--data-urlencode",
            "score=" + record,
            base_server + "/mzhub/uploadscore/"};
}

}  // namespace evalclient
