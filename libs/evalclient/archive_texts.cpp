/*
 * Turns the evaluation server's reply bodies and call failures into the texts shown to the user,
 * and checks whether a chosen path names the expected archive file.
 */
#include "evalclient/archive_texts.h"

#include <common/utf8.h>

namespace evalclient {

// Only an exact "1" or "0" counts; a trailing newline or blank gives the error text.
std::string status_reply_text(const std::string& body) {
    if (body == "1") return archive_stored_text;
    if (body == "0") return archive_none_text;
    return archive_status_error_text;
}

std::string upload_reply_text(const std::string& body) {
    return body == "1" ? upload_done_text : upload_failed_text;
}

bool download_says_none(const std::string& body) { return body == "0"; }

// A call failure is explained first. For a transferred reply any 2xx status gives an empty text,
// meaning no problem. Otherwise the first line of the body, without a trailing carriage return and
// cut to 200 bytes, is quoted with the status.
std::string call_problem_text(const Reply& reply) {
    switch (reply.failure) {
        case Failure::none:
            break;
        case Failure::no_answer:
            return "评测服务器没有回答（" + reply.error +
                   "）。请检查 config.ini 中的 base_server，并确认服务器正在运行，然后重试。";
        case Failure::untrusted_certificate:
            return "评测服务器的证书不受信任（" + reply.error +
                   "）。请在 CURL_CA_BUNDLE 中指定其 CA 文件，然后重新启动工作站。";
        case Failure::cancelled:
            return "评测服务器回答之前，调用已被终止（" + reply.error + "）。";
        case Failure::local:
            return reply.error + "。";
    }
    if (reply.status >= 200 && reply.status <= 299) return {};
    constexpr std::size_t longest_reason = 200;
    std::string reason = reply.body.substr(0, reply.body.find('\n'));
    if (!reason.empty() && reason.back() == '\r') reason.pop_back();
    if (reason.size() > longest_reason)
        reason = common::utf8::first_bytes(reason, longest_reason) + "...";
    return "评测服务器拒绝了请求：HTTP " + std::to_string(reply.status) +
           (reason.empty() ? std::string() : "（" + reason + "）") +
           "。请重试；若一直被拒绝，请联系服务器管理员。";
}

// Case-sensitive suffix test, so "mycontest.zip" and "dir/contest.zip" both pass.
bool archive_file_accepted(const std::string& path) {
    static const std::string name = "contest.zip";
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

}  // namespace evalclient
