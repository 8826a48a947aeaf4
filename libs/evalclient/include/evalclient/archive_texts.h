#pragma once

#include <string>

#include "evalclient/archive_calls.h"

namespace evalclient {

// What the upload and download dialog says of the server's replies.
inline constexpr const char* archive_stored_text =
    "已经提交过contest.zip，重复提交，自动覆盖。请通过 'Download' 按钮确认服务器留存的最终版本。";
inline constexpr const char* archive_none_text = "未提交过contest.zip，请提交。";
inline constexpr const char* archive_status_error_text = "error";
inline constexpr const char* upload_done_text = "上传成功";
inline constexpr const char* upload_failed_text = "发生错误，请重新上传";
inline constexpr const char* download_done_text = "下载成功，请检查！";
// While a call runs, in place of the last call's outcome.
inline constexpr const char* archive_calling_text = "正在联系评测服务器……";

// Replies are compared whole and exactly: no trimming, case-sensitive.
std::string status_reply_text(const std::string& body);
std::string upload_reply_text(const std::string& body);
bool download_says_none(const std::string& body);

// What the dialog shows for a call that brought no reply to be read by its body: "no answer"
// (also past the time limit), a refusal with its HTTP status (any status outside 200 to 299,
// with the first line of the server's reason), a certificate that is not trusted, or what
// failed on this side. Empty when the body is to be read.
std::string call_problem_text(const Reply& reply);

// Only a path ending in "contest.zip" is sent (an empty path, from a cancelled dialog, is not).
bool archive_file_accepted(const std::string& path);

}  // namespace evalclient
