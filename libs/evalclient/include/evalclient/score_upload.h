#pragma once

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

}  // namespace evalclient
