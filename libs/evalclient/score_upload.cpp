/*
 * Builds the curl arguments that post one score record, reads curl's output and exit into an
 * UploadOutcome, and words outcomes, refusals and unsent records as Chinese messages.
 * score_upload_arguments makes curl append the redirect address and the HTTP status after the
 * reply body. score_upload_reply splits those off, and score_upload_outcome classifies the status
 * through score_answer_end as sent, refused, setup or failed. score_failure_reason, address_advice
 * and scheme_advice then explain the outcome. Usernames and record names are passed through shown
 * before they appear in text.
 */
#include "evalclient/score_upload.h"

#include <common/utf8.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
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

std::string score_endpoint(const std::string& base_server) {
    return base_server + "/mzhub/uploadscore/";
}

std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record, int total_seconds) {
    // Throws invalid_argument before curl is run for an address without an http or https scheme.
    if (!is_http_address(base_server))
        throw std::invalid_argument("评测服务器地址“" + base_server +
                                    "”不以 https:// 或 http:// 开头");
    // --data-urlencode encodes the username and record values. --fail-with-body makes curl exit
    // nonzero on an HTTP error but still print the body. --write-out adds a line with the redirect
    // address and a line with the status, in the form score_upload_reply expects.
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
            "\n%{redirect_url}\n%{http_code}",
            score_endpoint(base_server)};
}

// Expects the body, a line feed, the redirect, a line feed and exactly three digits at the end.
// For example, "ok\n\n200" gives split 3, status 200, body_end 2, body "ok" and an empty redirect.
// Any other shape returns the whole output as the body with status 0.
UploadReply score_upload_reply(const std::string& output) {
    const std::size_t split = output.rfind('\n');
    const UploadReply none{output, 0, {}};
    // Rejecting split 0 keeps split - 1 below from wrapping around. size - split must be 4, so
    // exactly three characters follow the last line feed.
    if (split == std::string::npos || split == 0 || output.size() - split != 4) return none;
    int status = 0;
    for (std::size_t i = split + 1; i < output.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(output[i]))) return none;
        status = status * 10 + (output[i] - '0');
    }
    // The search starts before split, so the text between the last two line feeds is the redirect
    // address.
    const std::size_t body_end = output.rfind('\n', split - 1);
    if (body_end == std::string::npos) return none;
    return {output.substr(0, body_end), status, output.substr(body_end + 1, split - body_end - 1)};
}

std::string score_record_name(const std::string& record) {
    // With no line feed, find returns npos and the whole record is the name.
    return record.substr(0, record.find('\n'));
}

namespace {
// Without the ASCII blanks (space, tab, line feed, vertical tab, form feed, return) at
// either end.
std::string trimmed(const std::string& text) {
    const char* const blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    // Returns an empty string for empty or all-blank text, so no out-of-range substr is attempted.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "；服务器回答：" and the first line of the reply, at most 200 bytes; empty without one.
std::string server_said(const std::string& reply) {
    const std::string body = trimmed(reply);
    const std::string reason = common::utf8::first_bytes(body.substr(0, body.find('\n')), 200);
    return reason.empty() ? std::string() : "；服务器回答：" + reason;
}

// "运行 Id:ID（DATE）" for a record with a run identifier, else its first line in quotes.
std::string run_of(const std::string& record) {
    const std::optional<ScoreRun> run = score_record_run(record);
    if (!run) return "“" + score_record_name(record) + "”";
    return "运行 Id:" + run->id + "（" + run->date + "）";
}

}  // namespace

// Chooses one of four sentences by two facts: whether the record is in score.txt and whether an
// outbox file name is given.
std::string record_place_text(const RecordPlace& place) {
    if (place.in_score_file && !place.outbox.empty())
        return "记录已保存在 score.txt 和 " + place.outbox + " 中，没有被丢弃";
    if (place.in_score_file)
        return "记录已保存在 score.txt 中，但没有写入未上传记录文件：工作站关闭时若仍未上传，下次"
               "启动不会自动补传（工作站在每次保存、上传和关闭时都再试着写入）";
    if (!place.outbox.empty())
        return "记录保存在 " + place.outbox + " 中，还没有写入 score.txt（下次保存时再写）";
    return "记录既不在 score.txt 中，也不在未上传记录文件中，只在工作站的内存里：工作站在每次"
           "保存、上传和关闭时都再试着写入，请尽快让项目文件夹可以写入";
}

// Takes the last "Id:" on the first line. The id is everything after it, untrimmed, and the date
// field is the trimmed text before it. For example, "Round A Id:17" gives id "17" and date "Round
// A". A name ending in "Id:" gives nullopt.
std::optional<ScoreRun> score_record_run(const std::string& record) {
    const std::string name = score_record_name(record);
    const std::size_t at = name.rfind("Id:");
    if (at == std::string::npos || at + 3 == name.size()) return std::nullopt;
    return ScoreRun{name.substr(at + 3), trimmed(name.substr(0, at))};
}

// 2xx counts as sent. 400, 409, 413 and 422 are refusals of the record itself. Other 3xx and 4xx
// codes, except 408, 425 and 429, point at the address, routing or login. Everything else is
// failed: for example 429, 503 and 1xx.
UploadEnd score_answer_end(int status) {
    if (status >= 200 && status <= 299) return UploadEnd::sent;
    if (status == 400 || status == 409 || status == 413 || status == 422) return UploadEnd::refused;
    if (status >= 300 && status <= 499 && status != 408 && status != 425 && status != 429)
        return UploadEnd::setup;
    return UploadEnd::failed;
}

std::string score_upload_failure(bool crashed, int exit_code, const std::string& error,
                                 const std::string& reply) {
    const std::string stderr_text = trimmed(error);
    // Prefers curl's trimmed stderr. If stderr is blank, the exit code is used, and a crash
    // overrides both.
    std::string why = crashed               ? "curl 异常结束"
                      : stderr_text.empty() ? "curl 以退出码 " + std::to_string(exit_code) + " 结束"
                                            : stderr_text;
    return why + server_said(reply);
}

// Without a readable status trailer, status 0 counts as sent for the HTTP check, so success then
// rests on curl's exit code alone. curl_exit is -1 for a crash.
UploadOutcome score_upload_outcome(bool crashed, int exit_code, const std::string& output,
                                   const std::string& error) {
    const UploadReply reply = score_upload_reply(output);
    const UploadEnd end = reply.status == 0 ? UploadEnd::sent : score_answer_end(reply.status);
    if (!crashed && exit_code == 0 && end == UploadEnd::sent)
        return {UploadEnd::sent, {}, reply.status, {}};
    const int curl_exit = crashed ? -1 : exit_code;
    // end is sent here only when curl crashed or exited nonzero without an HTTP error status, such
    // as a connection failure with status 0.
    if (crashed || end == UploadEnd::failed || end == UploadEnd::sent)
        return {UploadEnd::failed,
                score_upload_failure(crashed, exit_code, error, reply.body),
                reply.status,
                {},
                curl_exit};
    // For refused and setup, why is "HTTP 409" or similar plus the server's first reply line, and
    // the redirect is kept for address_advice.
    return {end, "HTTP " + std::to_string(reply.status) + server_said(reply.body), reply.status,
            reply.redirect, curl_exit};
}

std::string score_upload_start_failure(const std::string& error_text) {
    return "无法启动 curl（" + error_text + "）：请安装 curl";
}

std::string address_advice(int status, const std::string& redirect) {
    const std::string reload = "改正后选择 文件 > 重载配置。";
    // Status 0 gives no server answer to go by, so the advice covers how base_server should be
    // written.
    if (status == 0)
        return "请在 config.ini 的 [system] 中把 base_server 设为评测服务器的地址（https://主机 "
               "或 http://主机:端口，末尾不加 /），" +
               reload;
    // 3xx: the station does not follow redirects, so the reported new address is shown when curl
    // gave one.
    if (status >= 300 && status <= 399)
        return "该地址已被转到别处" + (redirect.empty() ? std::string() : "（" + redirect + "）") +
               "，工作站不跟随转向。请把 config.ini 中的 base_server 改为评测服务器现在的地址，" +
               reload;
    if (status == 401 || status == 403 || status == 407)
        return "该地址要求登录或拒绝访问（可能是登录页、已过期的登录或代理）。请确认 config.ini "
               "中的 base_server 指向评测服务器本身，必要时请服务器管理员开放成绩接口，" +
               reload;
    // Any other status, for example 404 or 405, falls to the advice that the endpoint is missing.
    return "该地址上没有成绩上传接口。请检查 config.ini 中 base_server 的协议、主机、端口和路径，" +
           reload;
}

namespace {
bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// When curl's words say that the scheme of base_server does not fit the server: the advice.
std::string scheme_advice(const std::string& address, const std::string& why) {
    const std::string reload = "改正后选择 文件 > 重载配置。";
    const std::string a = lower(address);
    // The phrase is matched case-sensitively on curl's own words, with the address lowercased so
    // the scheme check ignores case.
    if (a.rfind("https://", 0) == 0 && has(why, "wrong version number"))
        return "该地址上的服务器以普通 HTTP（不加密）应答，而 base_server 写的是 https://：协议可能"
               "写错了。请把 config.ini 中 base_server 的 https:// 改为 http://（或改用服务器的 "
               "HTTPS 端口），" +
               reload;
    // The second phrase is matched on the lowercased text, so it is found whatever its case in the
    // server's reply.
    if (a.rfind("http://", 0) == 0 &&
        (has(why, "HTTP/0.9") || has(lower(why), "plain http request was sent to https")))
        return "该地址上的服务器要求 HTTPS（加密连接），而 base_server 写的是 http://：请把 "
               "config.ini 中 base_server 的 http:// 改为 https://，" +
               reload;
    if (a.rfind("http://", 0) == 0 && has(why, "Empty reply from server"))
        return "服务器没有回答就断开了连接。若评测服务器使用 HTTPS（加密连接），请把 config.ini 中 "
               "base_server 的 http:// 改为 https://；否则请确认评测服务器正在正常运行。" +
               reload;
    // An empty result tells score_upload_notice_text to fall back to the general advice.
    return {};
}
}  // namespace

// why and the record are not compared. Two failures with the same end, status, curl exit and
// address count as the same reason even when curl's wording differs.
bool same_reason(const ScoreTrouble& a, const ScoreTrouble& b) {
    return a.outcome.end == b.outcome.end && a.outcome.status == b.outcome.status &&
           a.outcome.curl_exit == b.outcome.curl_exit && a.address == b.address;
}

std::string score_failure_reason(const UploadOutcome& o) {
    if (o.end == UploadEnd::setup && o.status == 0) return o.why;  // the station's own words
    // Any HTTP status outranks the curl exit code, because with --fail-with-body the code only
    // restates the HTTP error.
    if (o.status != 0) return "服务器回答 HTTP 状态 " + std::to_string(o.status);
    // The curl program exits with the codes of its library.
    switch (o.curl_exit) {
        case -1:
            return "curl 异常结束";
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return "找不到评测服务器的主机名";
        case CURLE_COULDNT_CONNECT:
            return "无法连接评测服务器";
        case CURLE_OPERATION_TIMEDOUT:
            return "等待评测服务器超时";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_OBSOLETE51:  // an older curl program's certificate failure
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return "与评测服务器的加密连接（TLS）失败";
        case CURLE_GOT_NOTHING:
            return "评测服务器没有回答就断开了连接";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return "与评测服务器的连接中断";
        case 0:
            break;
        default:
            return "上传失败（curl 退出码 " + std::to_string(o.curl_exit) + "）";
    }
    return o.why;  // curl could not be started: said in Chinese already
}

std::string score_waiting_count_text(std::size_t waiting) {
    return std::to_string(waiting) + " 条成绩记录等待上传";
}

std::string score_waiting_text(const ScoreTrouble& trouble, std::size_t waiting) {
    return score_waiting_count_text(waiting) + "：" + score_failure_reason(trouble.outcome);
}

std::string score_upload_notice_text(const ScoreTrouble& trouble, std::size_t waiting,
                                     int retry_seconds) {
    const UploadOutcome& o = trouble.outcome;
    const std::string reason = score_failure_reason(o);
    // curl's full words are added as details only when the short reason differs from them, so they
    // are not said twice.
    std::string text = "成绩记录“" + score_record_name(trouble.record) + "”未能上传到 " +
                       trouble.address + "：" + reason +
                       (reason == o.why ? std::string() : "（详细信息：" + o.why + "）") + "。\n\n";
    const std::string scheme = scheme_advice(trouble.address, o.why);
    // setup outranks scheme advice. Scheme advice outranks the general hint to check base_server
    // and the server.
    if (o.end == UploadEnd::setup)
        text += "问题在地址、路由或登录，不在记录本身。" + address_advice(o.status, o.redirect);
    else if (!scheme.empty())
        text += scheme;
    else
        text += "请检查 config.ini 中的 base_server，并确认评测服务器正在运行。";
    return text + "\n\n" + record_place_text(trouble.place) + "。现有 " + std::to_string(waiting) +
           " 条成绩记录等待上传（包括这一条），每 " + std::to_string(retry_seconds) +
           " 秒自动重试一次，重载配置成功后也立即重试；关闭工作站时仍未上传的记录下次启动时先上传"
           "。";
}

std::string score_upload_recovered_text(std::size_t sent, std::size_t refused,
                                        const std::string& address) {
    // The clause about refused records is left out when refused is zero.
    return "之前等待的成绩记录已不再等待：" + std::to_string(sent) + " 条已补传到 " + address +
           (refused == 0
                ? std::string()
                : "，" + std::to_string(refused) + " 条被服务器拒收（见“成绩被服务器拒收”）") +
           "。";
}

namespace {
// A control character (or a byte of no UTF-8 text) shown as its code, the rest as it is.
std::string shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes below 0x20 and 0x7F become \xNN; a tab, for example, becomes "\x09". If the result
        // is not valid UTF-8, the whole value is replaced by a fixed note, so one bad byte hides
        // all of it.
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return common::utf8::valid(out) ? out : std::string("（不是 UTF-8 文本）");
}

std::string text_problem(const std::string& what, const std::string& text, bool line_feeds) {
    // Reports only the first control byte, as a 1-based position. "ab\tc" gives byte 3, 0x09. A
    // line feed is allowed only when line_feeds is set.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && !(line_feeds && c == '\n')) || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            return what + "第 " + std::to_string(i + 1) + " 字节是控制字符 " + code;
        }
    }
    std::size_t bad = 0;
    // Runs only when no control byte was found. The offset reported by valid is shown 1-based. A
    // clean text gives an empty string.
    if (!common::utf8::valid(text, &bad))
        return what + "第 " + std::to_string(bad + 1) + " 字节起不是 UTF-8 文本";
    return {};
}

// Used both for a single refusal and for the summary whenever the server's answer names the user.
const char* const users_refused_advice =
    "以这个用户名上传的成绩记录都会被拒收。用户名是启动工作站时给的参数：请关闭工作站，在项目"
    "文件夹中以评测服务器认可的用户名重新启动它（bash tools/start.sh 用户名，或 build/bin/arena "
    "用户名；用启动器时在其登录窗口中填写该用户名），或请服务器管理员核对这个用户名。已被拒收的"
    "记录须经其他途径交给比赛组织方。";

std::string kept_text(const ScoreQueue::SetAside& s) {
    // An empty kept_in means the record is kept only in score.txt.
    return s.kept_in.empty() ? std::string("仍保存在 score.txt 中") : s.kept_in;
}
}  // namespace

std::string score_entry_problem(const ScoreEntry& entry) {
    // The username may hold no line feed, but the record may. The record is checked only when the
    // username is clean, so at most one problem is reported.
    std::string problem =
        text_problem("用户名“" + shown(entry.username) + "”的", entry.username, false);
    if (problem.empty()) problem = text_problem("记录的", entry.record, true);
    return problem.empty() ? problem
                           : problem + "，无法按原样上传（上传会截断或改动它），因此不上传";
}

std::string score_unsendable_text(const std::string& record, const std::string& why,
                                  const std::string& kept_in) {
    return "成绩记录“" + shown(score_record_name(record)) + "”：" + why + "。该记录已搁置，" +
           (kept_in.empty() ? std::string("仍保存在 score.txt 中") : kept_in) +
           "；其后的记录照常上传。";
}

// English forms are matched case-insensitively and the Chinese form exactly. "Unknown Username",
// for example, matches.
bool refusal_names_user(const std::string& why) {
    const std::string w = lower(why);
    return has(w, "user name") || has(w, "username") || has(w, "user_name") || has(why, "用户名");
}

std::string score_upload_refusal_text(const ScoreQueue::SetAside& s) {
    const bool user = refusal_names_user(s.why);
    // When the refusal names the user, the advice replaces the sentence saying later records go as
    // usual.
    return "评测服务器拒收了" + run_of(s.record) +
           (s.username.empty() ? std::string() : "（用户名“" + shown(s.username) + "”）") +
           "的成绩记录：" + s.why + "。该记录已搁置，" + kept_text(s) + "；" +
           (user ? std::string(users_refused_advice) : std::string("其后的记录照常上传。"));
}

std::string score_refusal_notice_text(const std::vector<ScoreQueue::SetAside>& all) {
    // Only server refusals are listed; records set aside by the station itself are left out.
    std::vector<ScoreQueue::SetAside> set_aside;
    for (const ScoreQueue::SetAside& s : all)
        if (s.by_server) set_aside.push_back(s);
    constexpr std::size_t shown_at_most = 10;
    bool all_in_score_file = true;
    std::vector<std::string> refused_users;
    for (const ScoreQueue::SetAside& s : set_aside) {
        // Stays true for an empty list, and becomes false once any refusal names another file.
        all_in_score_file = all_in_score_file && s.kept_in.empty();
        // Each username is listed once, in order of first refusal. An empty username can also be
        // listed.
        if (refusal_names_user(s.why) && std::find(refused_users.begin(), refused_users.end(),
                                                   s.username) == refused_users.end())
            refused_users.push_back(s.username);
    }
    std::string text = "评测服务器拒收了 " + std::to_string(set_aside.size()) + " 条成绩记录。" +
                       (all_in_score_file ? "每条都已搁置，仍保存在 score.txt 中"
                                          : "每条都已搁置，保存在哪里见各条") +
                       (refused_users.empty() ? "；其后的记录照常上传。\n" : "。\n");
    // Only the last 10 are listed. With 13 refusals, first is 3: three are pointed to standard
    // error and items 3 to 12 are shown.
    const std::size_t first =
        set_aside.size() > shown_at_most ? set_aside.size() - shown_at_most : 0;
    if (first > 0) text += "\n（更早的 " + std::to_string(first) + " 条见标准错误输出）";
    for (std::size_t i = first; i < set_aside.size(); ++i)
        text += "\n" + run_of(set_aside[i].record) + "：" + set_aside[i].why +
                (all_in_score_file ? std::string() : "（" + kept_text(set_aside[i]) + "）");
    if (!refused_users.empty()) {
        text += "\n\n服务器拒收的是用户名";
        for (const std::string& u : refused_users) text += "“" + shown(u) + "”";
        text += "：" + std::string(users_refused_advice);
        return text;
    }
    return text +
           "\n\n服务器的回答说明了原因。应当计分的记录须经其他途径交给比赛组织方：请把 "
           "score.txt 交给他们。";
}

namespace {
// Names up to 5 records and then counts the rest. 7 entries give 5 names and "另有 2 条".
std::string first_names(const std::vector<const ScoreEntry*>& entries) {
    constexpr std::size_t named = 5;
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < named; ++i)
        text += "\n  " + shown(score_record_name(entries[i]->record));
    if (entries.size() > named)
        text += "\n  ……另有 " + std::to_string(entries.size() - named) + " 条";
    return text;
}
}  // namespace

std::string score_upload_unsent_text(const UnsentAtClose& unsent, const std::string& outbox,
                                     const std::string& outbox_problem) {
    // The total adds up all three groups, and each non-empty group gets its own line.
    const std::size_t all =
        unsent.in_outbox.size() + unsent.only_in_score_file.size() + unsent.nowhere.size();
    std::string text = std::to_string(all) + " 条成绩记录在工作站关闭前未上传。";
    if (!unsent.in_outbox.empty())
        text += "\n" + std::to_string(unsent.in_outbox.size()) + " 条已保存在 " + outbox +
                " 中，下次启动时先上传：" + first_names(unsent.in_outbox);
    // The outbox problem is shown only for the two groups that did not reach the outbox.
    const std::string why = outbox_problem.empty() ? std::string() : "（" + outbox_problem + "）";
    if (!unsent.only_in_score_file.empty())
        text += "\n" + std::to_string(unsent.only_in_score_file.size()) +
                " 条只保存在 score.txt 中，下次启动不会自动上传" + why + "：" +
                first_names(unsent.only_in_score_file);
    if (!unsent.nowhere.empty())
        text += "\n" + std::to_string(unsent.nowhere.size()) +
                " 条既没有写入 score.txt，也没有写入 " + outbox + why +
                "：它们的全文如下，请复制保存并交给比赛组织方。";
    // The full text of records saved nowhere ends the message, and adds nothing when there are
    // none.
    return text + score_records_full_text(unsent.nowhere);
}

std::string score_records_full_text(const std::vector<const ScoreEntry*>& entries) {
    std::string text;
    for (const ScoreEntry* e : entries)
        text += "\n----- 用户名“" + shown(e->username) + "”的成绩记录全文 -----\n" + e->record;
    return text;
}

std::string score_unsaved_text(std::size_t count, std::size_t in_outbox, const std::string& outbox,
                               const std::string& outbox_problem) {
    const std::string why = outbox_problem.empty() ? std::string() : "（" + outbox_problem + "）";
    std::string text =
        "有 " + std::to_string(count) + " 条成绩记录没有写入 score.txt，也没有上传。";
    // With count 4 and in_outbox 1, the last branch says one record is saved and three are only in
    // memory. The subtraction assumes in_outbox is at most count.
    if (in_outbox == count)
        text += "它们已保存在 " + outbox + " 中，没有丢失。";
    else if (in_outbox == 0)
        text += "它们也没有写入 " + outbox + why +
                "，只在工作站的内存里：关闭工作站前请让这两个"
                "文件可以写入。";
    else
        text += "其中 " + std::to_string(in_outbox) + " 条已保存在 " + outbox + " 中；另外 " +
                std::to_string(count - in_outbox) + " 条也没有写入它" + why +
                "，只在工作站的内存里。";
    return text +
           "请让项目文件夹中的 score.txt 可以写入，然后按“保存”：这些记录会按保存失败时的内容原样"
           "写入并上传，之后的计时不会改变它们。";
}

std::string score_unfiled_close_text(std::size_t nowhere, const std::string& outbox,
                                     const std::string& problems) {
    return std::to_string(nowhere) + " 条成绩记录既没有写入 score.txt，也没有写入 " + outbox +
           "，只在工作站的内存里；现在关闭，它们就只留在标准错误输出中。\n\n" + problems +
           "\n\n请先复制下面的全文保存好。按“重试”再写一次这两个文件（写入后工作站关闭）；按“仍然"
           "关闭”则不再写入。";
}

std::string score_leftovers_text(const std::vector<std::pair<std::string, std::size_t>>& users,
                                 std::size_t set_aside, const std::string& address) {
    constexpr std::size_t named = 10;
    std::size_t sent = 0;
    // sent sums the per-user counts. Up to 10 users are named, then the number of the others; the
    // set-aside clause appears only when it is nonzero.
    for (const auto& u : users) sent += u.second;
    std::string text =
        "上次运行留下的成绩记录已处理完：" + std::to_string(sent) + " 条已补传到 " + address;
    if (!users.empty()) {
        text += "（";
        for (std::size_t i = 0; i < users.size() && i < named; ++i)
            text += (i ? "，" : "") + std::string("用户“") + shown(users[i].first) + "” " +
                    std::to_string(users[i].second) + " 条";
        if (users.size() > named)
            text += "，另有 " + std::to_string(users.size() - named) + " 个用户";
        text += "）";
    }
    if (set_aside > 0)
        text += "，" + std::to_string(set_aside) + " 条被搁置（见“成绩被服务器拒收”）";
    return text + "。";
}

}  // namespace evalclient
