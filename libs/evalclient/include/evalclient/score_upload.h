#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "evalclient/score_queue.h"

namespace evalclient {

// Time limits of one score upload, in seconds.
inline constexpr int score_upload_connect_seconds = 15;
inline constexpr int score_upload_total_seconds = 30;

// True when `address` starts with "http://" or "https://", the scheme compared without regard
// to case.
bool is_http_address(const std::string& address);

// The score endpoint: base_server + "/mzhub/uploadscore/".
std::string score_endpoint(const std::string& base_server);

// The arguments of the `curl` program that posts one record, for a process started without a
// shell: the form fields username and score, each URL-encoded by curl
// (--data-urlencode name=value), to the score endpoint, within the connect limit above and
// `total_seconds` in all; a reply of 400 or more fails the upload (its body is still printed),
// and two lines follow the body: where a redirection pointed (curl does not follow it) and the
// reply's HTTP status (see score_upload_reply). Throws std::invalid_argument when base_server
// is not an http(s) address, so that it can never be read as one of curl's options.
std::vector<std::string> score_upload_arguments(const std::string& base_server,
                                                const std::string& username,
                                                const std::string& record,
                                                int total_seconds = score_upload_total_seconds);

// What curl's standard output holds after an upload: the server's reply, the line with the
// address of a redirection (empty without one), then the line with its HTTP status. `status`
// is 0 when no answer came or the two lines are missing.
struct UploadReply {
    std::string body;
    int status = 0;
    std::string redirect;
};
UploadReply score_upload_reply(const std::string& output);

// How an upload ended, and why it did not arrive.
enum class UploadEnd {
    sent,     // the server took the record: status 200 to 299
    refused,  // the server refused this record and would again: 400, 409, 413, 422
    setup,    // the address, the route or the login is wrong (any other 3xx or 4xx but 408,
              // 425 and 429, or a base_server that is no http(s) address): the record waits
    failed,   // may pass when tried again: no answer, a time-out, 408, 425, 429, 5xx, a crash
};
// The end that an answer with HTTP status `status` gives.
UploadEnd score_answer_end(int status);

struct UploadOutcome {
    UploadEnd end;
    std::string why;  // empty when sent
    int status = 0;   // the server's status, 0 without an answer
    std::string redirect;
    int curl_exit = 0;  // curl's exit code (28: a time-out, 7: no connection); -1: it crashed
};
// From curl's end: a crash, its exit code, its standard output (score_upload_reply) and error.
// An exit 0 without a status line counts as sent.
UploadOutcome score_upload_outcome(bool crashed, int exit_code, const std::string& output,
                                   const std::string& error);

// A record's first line (its date and run identifier), which names it in messages.
std::string score_record_name(const std::string& record);
// The run of a record: what follows "Id:" on its first line, and the date before it;
// nothing when the first line has no identifier.
struct ScoreRun {
    std::string id;
    std::string date;
};
std::optional<ScoreRun> score_record_run(const std::string& record);

// Why an upload by the curl program failed: curl's crash, else curl's standard error, or its
// exit code when that is empty; then the first line of the server's reply, at most 200 bytes
// and never a part of a character, when there is one. Standard error and the reply count
// without the blanks around them.
std::string score_upload_failure(bool crashed, int exit_code, const std::string& error,
                                 const std::string& reply);

// Why curl could not be started, from the process's error text.
std::string score_upload_start_failure(const std::string& error_text);

// Where a record is kept: in score.txt or not, and the outbox file that holds it (empty: none).
struct RecordPlace {
    bool in_score_file = false;
    std::string outbox;
};
// The sentence that says it ("记录已保存在 score.txt 和 … 中" ... "只在工作站的内存里"), without
// its full stop.
std::string record_place_text(const RecordPlace& place);

// A record that did not go and waits at the head (ends failed and setup).
struct ScoreTrouble {
    std::string record;
    UploadOutcome outcome;
    std::string address;  // the endpoint it went to, or the base_server that was refused
    RecordPlace place;    // where the record is kept meanwhile
};

// Why an upload did not arrive, in Chinese: no connection, a time-out, HTTP status N, ...
// (curl's own words are the detail, `outcome.why`).
std::string score_failure_reason(const UploadOutcome& outcome);

// The same reason for two failures: the same end, server status, curl exit code and address
// (the words may differ, as a time-out's milliseconds do).
bool same_reason(const ScoreTrouble& a, const ScoreTrouble& b);

// The window's title while records wait: how many (the failed one among them).
std::string score_waiting_count_text(std::size_t waiting);
// The window's line while records wait: how many and why the latest try failed (in Chinese,
// score_failure_reason).
std::string score_waiting_text(const ScoreTrouble& trouble, std::size_t waiting);

// The window's notice of a record that waits: what failed, what to check, and the number of
// records that now wait (the failed one among them), tried again every `retry_seconds`.
std::string score_upload_notice_text(const ScoreTrouble& trouble, std::size_t waiting,
                                     int retry_seconds);

// The window's notice once no record waits any more: `sent` of them went to `address`,
// `refused` were refused for good meanwhile.
std::string score_upload_recovered_text(std::size_t sent, std::size_t refused,
                                        const std::string& address);

// What keeps a record from being sent as it is (its user name or its record holds a control
// character other than the record's line feeds, or is no UTF-8 text), in the station's
// words; empty when it can go. Such a record is set aside, never cut.
std::string score_entry_problem(const ScoreEntry& entry);

// The report of a record that cannot be sent as it is (`why`, score_entry_problem), set aside
// and kept in `kept_in` (empty: score.txt).
std::string score_unsendable_text(const std::string& record, const std::string& why,
                                  const std::string& kept_in);

// True when the server's answer `why` says that the user name is what it refuses.
bool refusal_names_user(const std::string& why);

// The report of a record that the server refused for good (or that cannot be sent), with the
// reason `why` and where the record is kept (`kept_in`; empty: score.txt).
std::string score_upload_refusal_text(const ScoreQueue::SetAside& set_aside);

// The window's notice of the records refused for good so far (the latest ones of them).
std::string score_refusal_notice_text(const std::vector<ScoreQueue::SetAside>& set_aside);

// Where the records still unsent at the close are: kept in the outbox for the next start,
// only in score.txt (the outbox could not take them), or in neither (their whole text
// follows on standard error).
struct UnsentAtClose {
    std::vector<const ScoreEntry*> in_outbox, only_in_score_file, nowhere;
};
// The report of them: counts, and the names of the first few of each kind.
std::string score_upload_unsent_text(const UnsentAtClose& unsent, const std::string& outbox,
                                     const std::string& outbox_problem);
// The whole text of `entries`, each under a line with its user's name, to be copied.
std::string score_records_full_text(const std::vector<const ScoreEntry*>& entries);

// The notice of `count` records that score.txt could not take (`in_outbox` of them are in
// the file `outbox`; the others in no file, as `outbox_problem` says): what a later press of
// Save does with them.
std::string score_unsaved_text(std::size_t count, std::size_t in_outbox, const std::string& outbox,
                               const std::string& outbox_problem);

// The box at the window's close while `nowhere` records are in neither score.txt nor the
// outbox (`outbox`), after a last try of both: why (`problems`), and what each button does.
std::string score_unfiled_close_text(std::size_t nowhere, const std::string& outbox,
                                     const std::string& problems);

// The window's notice once the records that an earlier run left have gone: how many, for
// which users (`users`: each user with the number of records sent), and how many were set
// aside; `address` is where they went.
std::string score_leftovers_text(const std::vector<std::pair<std::string, std::size_t>>& users,
                                 std::size_t set_aside, const std::string& address);

// What to check for a set-up fault: a wrong address, route or login (by status: 3xx,
// 401/403/407, others; 0 for a base_server that is no http(s) address).
std::string address_advice(int status, const std::string& redirect);

}  // namespace evalclient
