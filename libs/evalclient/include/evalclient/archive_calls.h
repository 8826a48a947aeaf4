#pragma once

#include <atomic>
#include <string>

namespace evalclient {

// How the program archive calls reach the evaluation server.
struct CallOptions {
    std::string ca_file;                // PEM file of trusted certificates; empty: the system's
    long connect_timeout_seconds = 15;  // give up when no connection is made by then
    long total_timeout_seconds = 30;    // give up when the whole exchange takes longer
    // Set from another thread to end a running call at once (it then fails as cancelled).
    const std::atomic<bool>* cancel = nullptr;
};

// Default options, with the trusted certificates named by CURL_CA_BUNDLE when it is set: the
// same variable that the curl program of the score upload reads.
CallOptions call_options_from_environment();

// Why no whole reply arrived.
enum class Failure {
    none,
    no_answer,              // no connection, no reply or not within the time limit
    untrusted_certificate,  // the server's certificate did not verify
    cancelled,              // ended through CallOptions::cancel
    local,                  // nothing was sent: unreadable archive, libcurl not usable
};

// What came back: `transferred` is false when no whole reply arrived; `failure` then says
// why and `error` what failed, in words. `status` is the reply's HTTP status.
struct Reply {
    bool transferred = false;
    Failure failure = Failure::none;
    long status = 0;
    std::string body;
    std::string error;
};

// GET base_server + "/mzhub/upload/?username=..." ("1" stored, "0" none, else an error).
Reply archive_status(const std::string& base_server, const std::string& username,
                     const CallOptions& options = {});

// POST base_server + "/mzhub/upload/": a multipart form of the text field `username`, then the
// file part `file` with the file's base name and all its bytes ("1" = stored).
Reply archive_upload(const std::string& base_server, const std::string& username,
                     const std::string& file_path, const CallOptions& options = {});

// GET base_server + "/mzhub/download/?username=..." ("0" none stored, else the archive).
Reply archive_download(const std::string& base_server, const std::string& username,
                       const CallOptions& options = {});

}  // namespace evalclient
