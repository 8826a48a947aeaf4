#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "evalclient/score_queue.h"

namespace evalclient {

// Time limits of one score upload, in seconds.
inline constexpr int score_upload_connect_seconds = 15;
inline constexpr int score_upload_total_seconds = 30;

// True when `address` starts with "http://" or "https://", the scheme compared without regard
// to case.
bool is_http_address(const std::string& address);

// The arguments of the `curl` program that posts one record, for a process started without a
// shell: the form fields username and score, each URL-encoded by curl
// (--data-urlencode name=value), to base_server/mzhub/uploadscore/, within the connect limit
// above and `total_seconds` in all; a reply outside 200 to 299 fails the upload (its body is still
// printed), and a last line with the reply's HTTP status follows the body (see
// score_upload_reply). Throws std::invalid_argument when base_server is not an http(s) address,
// so that it can never be read as one of curl's options.
std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record,
                                                int total_seconds = score_upload_total_seconds);

// What curl's standard output holds after an upload: the server's reply, then the line with
// its HTTP status. `status` is 0 when no answer came or the line is missing.
struct UploadReply {
    std::string body;
    int status = 0;
};
UploadReply score_upload_reply(const std::string& output);

// How an upload ended, and why it did not arrive.
enum class UploadEnd {
    sent,     // the server took the record: status 200 to 299
    refused,  // the server answered, and would answer the same record the same way again:
              // any other status below 500 but 408, 425 and 429
    failed,   // may pass when tried again: no answer, a time-out, 408, 425, 429, 5xx, a crash
};
struct UploadOutcome {
    UploadEnd end;
    std::string why;  // empty when sent
};
// From curl's end: a crash, its exit code, its standard output (score_upload_reply) and error.
// An exit 0 without a status line counts as sent.
UploadOutcome score_upload_outcome(bool crashed, int exit_code, const std::string& output,
                                   const std::string& error);

// A record's first line (its date and run identifier), which names it in messages.
std::string score_record_name(const std::string& record);
// The run identifier of a record: what follows "Id:" on its first line; empty without one.
std::string score_record_run_id(const std::string& record);

// Why an upload by the curl program failed: "curl ended abnormally" for a crash, else curl's
// standard error, or "curl ended with exit code N" when that is empty; then
// "; the server said: " and the first line of the server's reply, at most 200 bytes and
// never a part of a character, when there is one. Standard error and the reply count without the
// blanks around them.
std::string score_upload_failure(bool crashed, int exit_code, const std::string& error,
                                 const std::string& reply);

// Why curl could not be started, from the process's error text.
std::string score_upload_start_failure(const std::string& error_text);

// The report of a record that was not sent for the reason `why`, with the number of records
// that now wait, the failed one among them.
std::string score_upload_failure_text(const std::string& record, const std::string& why,
                                      std::size_t waiting);

// The window's notice of a failed upload: the report and what to check.
std::string score_upload_notice_text(const std::string& failure_text);

// The report of a record that the server refused for good, with the server's answer `why`.
std::string score_upload_refusal_text(const std::string& record, const std::string& why);

// The window's notice of the records refused for good so far (the latest ones of them).
std::string score_refusal_notice_text(const std::vector<ScoreQueue::SetAside>& set_aside);

// The report of a record still unsent when the station closes.
std::string score_upload_unsent_text(const std::string& record);

}  // namespace evalclient
