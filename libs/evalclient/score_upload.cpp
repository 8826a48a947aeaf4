#include "evalclient/score_upload.h"

#include <common/utf8.h>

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

std::string score_record_name(const std::string& record) {
    return record.substr(0, record.find('\n'));
}

namespace {
// Without the ASCII blanks (space, tab, line feed, vertical tab, form feed, return) at
// either end.
std::string trimmed(const std::string& text) {
    const char* const blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
}  // namespace

std::string score_upload_failure(bool crashed, int exit_code, const std::string& error,
                                 const std::string& reply) {
    const std::string stderr_text = trimmed(error);
    std::string why = crashed ? "curl ended abnormally"
                      : stderr_text.empty()
                          ? "curl ended with exit code " + std::to_string(exit_code)
                          : stderr_text;
    const std::string body = trimmed(reply);
    const std::string reason = common::utf8::first_bytes(body.substr(0, body.find('\n')), 200);
    if (!reason.empty()) why += "; the server said: " + reason;
    return why;
}

std::string score_upload_start_failure(const std::string& error_text) {
    return "cannot start curl (" + error_text + "): install curl";
}

std::string score_upload_failure_text(const std::string& record, const std::string& why,
                                      std::size_t waiting) {
    return "the score record \"" + score_record_name(record) + "\" was not sent: " + why +
           ". It is in score.txt; " + std::to_string(waiting) +
           " record(s) wait and go out with the next record.";
}

std::string score_upload_notice_text(const std::string& failure_text) {
    return failure_text +
           "\n\nCheck base_server in config.ini and that the evaluation server runs.";
}

std::string score_upload_unsent_text(const std::string& record) {
    return "not sent before the station closed (it is in score.txt): " + score_record_name(record);
}

}  // namespace evalclient
