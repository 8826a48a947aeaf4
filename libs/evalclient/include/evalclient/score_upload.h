#pragma once

#include <string>
#include <vector>

namespace evalclient {

// "username=" + name + "&score=" + record, sent as it is (no percent-encoding).
std::string score_form_text(const std::string& username, const std::string& record);

// The arguments of the `curl` program that posts one record, for a process started without a
// shell: -X POST -d FORM base_server/mzhub/uploadscore/. Throws std::invalid_argument when
// base_server does not start with "https://" or "http://", so that it can never be read as
// one of curl's options.
std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record);

}  // namespace evalclient
