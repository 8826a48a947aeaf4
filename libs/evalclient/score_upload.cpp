#include "evalclient/score_upload.h"

#include <stdexcept>

namespace evalclient {

std::string score_form_text(const std::string& username, const std::string& record) {
    return "username=" + username + "&score=" + record;
}

std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record) {
    if (base_server.rfind("https://", 0) != 0 && base_server.rfind("http://", 0) != 0)
        throw std::invalid_argument("the evaluation server address \"" + base_server +
                                    "\" does not start with https:// or http://; set it so");
    return {"-X", "POST", "-d", score_form_text(username, record),
            base_server + "/mzhub/uploadscore/"};
}

}  // namespace evalclient
