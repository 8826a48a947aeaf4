#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
// printed). Throws std::invalid_argument when base_server is not an http(s) address, so that it can
// never be read as one of curl's options.
std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record,
                                                int total_seconds = score_upload_total_seconds);

// A record's first line (its date and run identifier), which names it in messages.
std::string score_record_name(const std::string& record);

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

// The report of a record still unsent when the station closes.
std::string score_upload_unsent_text(const std::string& record);

}  // namespace evalclient
