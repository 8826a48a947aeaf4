#include "evalclient/archive_texts.h"

#include <common/utf8.h>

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

std::string call_problem_text(const Reply& reply) {
    switch (reply.failure) {
        case Failure::none:
            break;
        case Failure::no_answer:
            return "no answer from the evaluation server (" + reply.error +
                   "). Check base_server in config.ini and that the server runs, then try again.";
        case Failure::untrusted_certificate:
            return "the evaluation server's certificate is not trusted (" + reply.error +
                   "). Name its CA file in CURL_CA_BUNDLE and start the station again.";
        case Failure::cancelled:
            return "the call was ended before the evaluation server answered (" + reply.error +
                   ").";
        case Failure::local:
            return reply.error + ".";
    }
    if (reply.status >= 200 && reply.status <= 299) return {};
    constexpr std::size_t longest_reason = 200;
    std::string reason = reply.body.substr(0, reply.body.find('\n'));
    if (!reason.empty() && reason.back() == '\r') reason.pop_back();
    if (reason.size() > longest_reason)
        reason = common::utf8::first_bytes(reason, longest_reason) + "...";
    return "the evaluation server refused the request: HTTP " + std::to_string(reply.status) +
           (reason.empty() ? std::string() : " (" + reason + ")") +
           ". Try again; if it keeps refusing, tell the server's operator.";
}

bool archive_file_accepted(const std::string& path) {
    static const std::string name = "contest.zip";
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

}  // namespace evalclient
