/*
 * Makes the three program archive calls over libcurl. Each call gets the shared library and a
 * fresh easy handle. It then builds either a GET address carrying the escaped username or a
 * multipart POST form. perform sets the options and runs the exchange. Handles, header lists and
 * forms are owned by unique_ptrs whose deleters carry the library, so they are freed on every
 * return. Any HTTP status that arrives counts as transferred; the caller judges the status.
 */
#include "evalclient/archive_calls.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "common/file_io.h"
#include "curl_library.h"

namespace evalclient {
namespace {

// The free functions are loaded at run time, so each deleter must carry the library that supplies
// them.
struct EasyDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
struct MimeDeleter {
    const CurlLibrary* curl;
    void operator()(curl_mime* mime) const { curl->mime_free(mime); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

const char* const kNoTransfer = "无法开始 HTTP 传输（libcurl 无法初始化）";

// libcurl and a fresh handle for one exchange; no handle, and the reason in `why`, when either
// cannot be had.
struct Transfer {
    const CurlLibrary* curl = nullptr;
    Easy handle;
};

// On failure `why` holds the reason whether the library or the handle was missing, and t.curl may
// then be set while the handle is empty.
Transfer start_transfer(std::string& why) {
    Transfer t;
    t.curl = curl_library(why);
    if (!t.curl) {
        why = "无法开始 HTTP 传输：" + why;
        return t;
    }
    t.handle = Easy(t.curl->easy_init(), EasyDeleter{t.curl});
    if (!t.handle) why = kNoTransfer;
    return t;
}

// Appends every chunk, so the body holds the whole reply. Returning a count other than size *
// count would make libcurl abort the transfer.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A null result is treated as running out of memory. The text is copied before curl_free releases
// libcurl's buffer.
std::string escaped(const CurlLibrary& curl, CURL* handle, const std::string& text) {
    char* out = curl.easy_escape(handle, text.data(), static_cast<int>(text.size()));
    if (!out) throw std::bad_alloc();
    std::string result(out);
    curl.free(out);
    return result;
}

Reply failure(Failure why, const std::string& error) {
    Reply reply;
    reply.failure = why;
    reply.error = error;
    return reply;
}

// Certificate failures and callback aborts get their own kinds; any other error counts as no
// answer.
Failure failure_of(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return Failure::untrusted_certificate;
        case CURLE_ABORTED_BY_CALLBACK:
            return Failure::cancelled;
        default:
            return Failure::no_answer;
    }
}

// A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which failure_of reports as
// cancelled.
int check_cancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// One exchange on a prepared handle: TLS verified, HTTP(S) only, no redirects, no header
// beyond what libcurl needs (the "Expect: 100-continue" of large posts is left out), the
// connection and the whole exchange each within their time limit.
Reply perform(const CurlLibrary& curl, CURL* handle, const std::string& url,
              const CallOptions& options) {
    Reply reply;
    char error[CURL_ERROR_SIZE] = "";
    // A header with an empty value tells libcurl to leave that header out. The list must outlive
    // easy_perform, so it is owned here.
    List headers(curl.slist_append(nullptr, "Expect:"), ListDeleter{&curl});
    curl.easy_setopt(handle, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl.easy_setopt(handle, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    // Keeps libcurl from using signals for its timeouts, which matters when calls run outside the
    // main thread.
    curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name.
    curl.easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) curl.easy_setopt(handle, CURLOPT_CAINFO, options.ca_file.c_str());
    curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
    curl.easy_setopt(handle, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    // The progress callback is switched on only when there is a flag to watch.
    if (options.cancel) {
        curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancel);
        curl.easy_setopt(handle, CURLOPT_XFERINFODATA, options.cancel);
    }
    curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // libcurl fills this buffer when a transfer fails; when it stays empty, the generic text for
    // the code is used instead.
    curl.easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
    curl.easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);

    const CURLcode code = curl.easy_perform(handle);
    if (code != CURLE_OK) {
        const std::string why = error[0] ? error : curl.easy_strerror(code);
        return failure(failure_of(code), url + ": " + why);
    }
    // Read only after success; a 404 or 500 reply still counts as transferred.
    curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.transferred = true;
    return reply;
}

Reply query_call(const std::string& base_server, const char* path, const std::string& username,
                 const CallOptions& options) {
    std::string why;
    Transfer t = start_transfer(why);
    if (!t.handle) return failure(Failure::local, why);
    const CurlLibrary* curl = t.curl;
    CURL* handle = t.handle.get();
    // The username is percent-escaped, so spaces or "&" cannot break the query.
    const std::string url = base_server + path + "?username=" + escaped(*curl, handle, username);
    return perform(*curl, handle, url, options);
}

}  // namespace

CallOptions call_options_from_environment() {
    CallOptions options;
    // Left empty when the variable is unset, so the system's certificates are used.
    if (const char* bundle = std::getenv("CURL_CA_BUNDLE")) options.ca_file = bundle;
    return options;
}

Reply archive_status(const std::string& base_server, const std::string& username,
                     const CallOptions& options) {
    return query_call(base_server, "/mzhub/upload/", username, options);
}

Reply archive_download(const std::string& base_server, const std::string& username,
                       const CallOptions& options) {
    return query_call(base_server, "/mzhub/download/", username, options);
}

Reply archive_upload(const std::string& base_server, const std::string& username,
                     const std::string& file_path, const CallOptions& options) {
    // The file is read before libcurl is loaded, so an unreadable archive fails as local without
    // touching the network.
    std::string bytes;
    try {
        bytes = common::read_whole_file(file_path);
    } catch (const common::FileError& e) {
        return failure(Failure::local, "无法读取程序包 " + file_path + "：" + e.reason());
    }

    std::string why;
    Transfer t = start_transfer(why);
    if (!t.handle) return failure(Failure::local, why);
    const CurlLibrary* curl = t.curl;
    CURL* handle = t.handle.get();
    // The form must outlive perform because CURLOPT_MIMEPOST only refers to it. It is declared
    // after the transfer, so it is freed before the handle.
    Mime form(curl->mime_init(handle), MimeDeleter{curl});
    curl_mimepart* name_part = curl->mime_addpart(form.get());
    curl->mime_name(name_part, "username");
    curl->mime_data(name_part, username.data(), username.size());
    curl_mimepart* file_part = curl->mime_addpart(form.get());
    curl->mime_name(file_part, "file");
    // Only the base name of the path is sent as the file name.
    curl->mime_filename(file_part, std::filesystem::path(file_path).filename().c_str());
    curl->mime_data(file_part, bytes.data(), bytes.size());
    curl->easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    return perform(*curl, handle, base_server + "/mzhub/upload/", options);
}

}  // namespace evalclient
