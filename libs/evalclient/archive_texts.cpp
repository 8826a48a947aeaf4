#include "evalclient/archive_texts.h"

namespace evalclient {

std::string status_reply_text(const std::string& body) {
    if (body == "1") return archive_stored_text;
    if (body == "0") return archive_none_text;
    return archive_status_error_text;
}

std::string upload_reply_text(const std::string& body) {
    return body == "1" ? upload_done_text : upload_failed_text;
}

bool download_says_none(const std::string& body) { return body == "0"; }

bool archive_file_accepted(const std::string& path) {
    static const std::string name = "contest.zip";
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

}  // namespace evalclient
