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
            "--write-out",
            "\n%{http_code}",
            base_server + "/mzhub/uploadscore/"};
}

UploadReply score_upload_reply(const std::string& output) {
    const std::size_t split = output.rfind('\n');
    if (split == std::string::npos || output.size() - split != 4) return {output, 0};
    int status = 0;
    for (std::size_t i = split + 1; i < output.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(output[i]))) return {output, 0};
        status = status * 10 + (output[i] - '0');
    }
    return {output.substr(0, split), status};
}

std::string score_record_name(const std::string& record) {
    return record.substr(0, record.find('\n'));
}

std::string score_record_run_id(const std::string& record) {
    const std::string name = score_record_name(record);
    const std::size_t at = name.rfind("Id:");
    return at == std::string::npos ? std::string() : name.substr(at + 3);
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

// "; the server said: " and the first line of the reply, at most 200 bytes; empty without one.
std::string server_said(const std::string& reply) {
    const std::string body = trimmed(reply);
    const std::string reason = common::utf8::first_bytes(body.substr(0, body.find('\n')), 200);
    return reason.empty() ? std::string() : "; the server said: " + reason;
}

bool may_pass(int status) {
    return status < 300 || status >= 500 || status == 408 || status == 425 || status == 429;
}

// "run ID (DATE)" for a record with a run identifier, else its first line in quotes.
std::string run_of(const std::string& record) {
    const std::string name = score_record_name(record);
    const std::size_t at = name.rfind("Id:");
    if (at == std::string::npos || at + 3 == name.size()) return "\"" + name + "\"";
    return "run " + name.substr(at + 3) + " (" + trimmed(name.substr(0, at)) + ")";
}
}  // namespace

std::string score_upload_failure(bool crashed, int exit_code, const std::string& error,
                                 const std::string& reply) {
    const std::string stderr_text = trimmed(error);
    std::string why = crashed ? "curl ended abnormally"
                      : stderr_text.empty()
                          ? "curl ended with exit code " + std::to_string(exit_code)
                          : stderr_text;
    return why + server_said(reply);
}

UploadOutcome score_upload_outcome(bool crashed, int exit_code, const std::string& output,
                                   const std::string& error) {
    const UploadReply reply = score_upload_reply(output);
    const bool taken = reply.status == 0 || (reply.status >= 200 && reply.status <= 299);
    if (!crashed && exit_code == 0 && taken) return {UploadEnd::sent, {}};
    if (crashed || may_pass(reply.status))
        return {UploadEnd::failed, score_upload_failure(crashed, exit_code, error, reply.body)};
    return {UploadEnd::refused, "the server answered with HTTP status " +
                                    std::to_string(reply.status) + server_said(reply.body)};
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

std::string score_upload_refusal_text(const std::string& record, const std::string& why) {
    return "the evaluation server refused the score record of " + run_of(record) +
           " for good: " + why + ". It is set aside and kept in score.txt; the records after it " +
           "are still sent.";
}

std::string score_refusal_notice_text(const std::vector<ScoreQueue::SetAside>& set_aside) {
    constexpr std::size_t shown = 10;
    std::string text = "The evaluation server refused " + std::to_string(set_aside.size()) +
                       " score record(s) for good. Each is set aside and kept in score.txt; the " +
                       "records after it are still sent.\n";
    const std::size_t first = set_aside.size() > shown ? set_aside.size() - shown : 0;
    if (first > 0) text += "\n(" + std::to_string(first) + " earlier ones are on standard error)";
    for (std::size_t i = first; i < set_aside.size(); ++i)
        text += "\n" + run_of(set_aside[i].record) + ": " + set_aside[i].why;
    return text +
           "\n\nWhat the server said tells why. A record that should count has to reach the "
           "contest's organisers another way: give them score.txt.";
}

std::string score_upload_unsent_text(const std::string& record) {
    return "not sent before the station closed (it is in score.txt): " + score_record_name(record);
}

}  // namespace evalclient
