/*
 * Each score record passes through three places in turn: an outbox log, score.txt, and an
 * in-memory queue that a curl child process sends one record at a time. start() reads the shared
 * outbox and any per-station files left by earlier runs, repairs score.txt from them and queues
 * what still waits. save() and next() move records through journal() and store() before send()
 * starts curl. finished() and start_failed() turn curl's end into a send, set_aside() or failed(),
 * and failed() arms the single-shot retry timer whose retry() calls next() again. The closing_
 * flag, set only by close(), silences notices while standard error reports go on.
 */
#include "contest_side/score_uploads.h"

#include <QDeadlineTimer>

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "common/guard.h"
#include "contest_side/timer_texts.h"
#include "evalclient/score_file.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"
#include "station_life/ends_with_station.h"

namespace station {

namespace {
QString text_of(const std::string& s) { return QString::fromStdString(s); }

// The errno behind a failed write (0: none known).
int cause_of(const std::exception& e) {
    // Only a ScoreFileError carries an errno; any other exception yields 0, so the failure is
    // recorded with no known cause.
    const auto* f = dynamic_cast<const evalclient::ScoreFileError*>(&e);
    return f ? f->error_number() : 0;
}
}  // namespace

ScoreUploads::ScoreUploads(Setup setup)
    : setup_(std::move(setup)), process_(std::make_unique<QProcess>()) {
    // The fallback is applied before the first outbox is made, so outboxes_.front() always exists
    // and is the shared outbox; later code only appends.
    if (setup_.outbox_file.empty()) setup_.outbox_file = evalclient::score_outbox_file;
    outboxes_.push_back(std::make_unique<evalclient::ScoreOutbox>(setup_.outbox_file));
    station::end_with_station(*process_);  // no upload outlives the station
    // Both handlers return early unless queue_.in_flight().
    connect(process_.get(), &QProcess::finished, this, &ScoreUploads::finished);
    connect(process_.get(), &QProcess::errorOccurred, this, &ScoreUploads::start_failed);
    // Single-shot: failed() arms it once per failure, and retry() and send() stop it, so retries
    // never pile up.
    retry_timer_.setSingleShot(true);
    connect(&retry_timer_, &QTimer::timeout, this, &ScoreUploads::retry);
}

ScoreUploads::~ScoreUploads() {
    // Disconnected first so that the kill below cannot call finished() or start_failed() on an
    // object being destroyed.
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void ScoreUploads::show(const char* title, const std::string& text, NoticeIcon icon) {
    station::show_notice(setup_.parent, QString::fromUtf8(title), text_of(text), QString(), icon);
}

// Every file is opened before anything is written, so score_end_ below is measured before any
// repair appends to score.txt.
void ScoreUploads::start() {
    // The outbox, and the files that stations kept for themselves (sent from by whoever can
    // lock them), before this station makes its own.
    std::vector<evalclient::ScoreOutbox::Opened> found;
    found.push_back(outboxes_.front()->open());
    // Each kept file gets its own ScoreOutbox, pushed in the same order as its Opened result, so
    // found[i] belongs to outboxes_[i] in the loop below.
    for (const std::string& file : evalclient::score_outbox_own_files(setup_.outbox_file)) {
        outboxes_.push_back(std::make_unique<evalclient::ScoreOutbox>(file));
        found.push_back(outboxes_.back()->open());
    }
    // own stays empty unless this station had to make a file of its own just now. If make_own()
    // fails, writer_ stays null and journal() tries again at each later record.
    std::string own;
    if (outboxes_.front()->writable())
        writer_ = outboxes_.front().get();
    else if (make_own())
        own = writer_->path();
    // A missing or unreadable score.txt counts as 0. With a 1200-byte file, score_end_ is 1200,
    // and bytes appended from there on by take_in are not searched for older records.
    struct stat st {};
    score_end_ =
        ::stat(setup_.score_file.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Earlier runs' records are queued first; next() then stores anything pending and starts the
    // first send.
    for (std::size_t i = 0; i < found.size(); ++i) take_in(*outboxes_[i], found[i], own);
    next();
}

void ScoreUploads::take_in(evalclient::ScoreOutbox& box, evalclient::ScoreOutbox::Opened& opened,
                           const std::string& own) {
    // The main outbox is recognised by address, not by path; its records are always read.
    const bool main = &box == outboxes_.front().get();
    if (opened.taken && !main) return;  // another station's own
    const std::string& file = box.path();
    const std::string said = evalclient::score_outbox_open_text(opened, file, box.why_unwritable(),
                                                                main ? own : std::string());
    if (!said.empty()) {
        common::report_error("score upload", said);
        show(station::score_outbox_title, said);
    }
    // An unwritable file's records are not queued, since what became of them could not be noted
    // there.
    if (!box.writable()) return;
    // In the order of the file: what score.txt lacks goes there, what waits to the queue.
    for (evalclient::ScoreOutbox::Held& held : opened.records) {
        // The entry points back to its own file and id, so later note() calls mark it in that file
        // rather than in writer_.
        evalclient::ScoreEntry entry = std::move(held.record.entry);
        entry.in_score_file = held.record.in_score_file;
        entry.outbox = &box;
        entry.outbox_id = held.id;
        // The repair runs before the gone check, so a record that was delivered but never reached
        // score.txt is still written there.
        if (!entry.in_score_file) to_score_file(entry, held.record.score_size, held.others);
        // Every record not gone counts as a leftover; left() counts these down to build the
        // earlier-run report.
        if (held.record.state == evalclient::OutboxState::gone) continue;
        ++leftovers_waiting_;
        queue_.push(std::move(entry));
    }
}

// On failure in_score_file stays false and no note is written, so the next start attempts the same
// repair again.
bool ScoreUploads::to_score_file(evalclient::ScoreEntry& entry, std::uint64_t score_size,
                                 std::size_t others) {
    try {
        // Written before a kill that came before its note: not again. What this start
        // wrote there is not looked at: it is other records'.
        if (!evalclient::score_file_holds(setup_.score_file, entry.record, score_size, score_end_,
                                          others))
            evalclient::append_score_record(setup_.score_file, entry.record);
    } catch (const std::exception& e) {
        common::report_error("score upload", std::string(e.what()) + "：这条记录仍保存在 " +
                                                 entry.outbox->path() + " 中");
        return false;
    }
    // Marked and noted only after the write, so the outbox never claims a copy that score.txt
    // lacks.
    entry.in_score_file = true;
    note(entry, evalclient::OutboxNote::in_score_file);
    return true;
}

// writer_ is assigned before the check, so a failure leaves it null and new records have no outbox
// until a later call succeeds.
bool ScoreUploads::make_own() {
    std::string why;
    std::unique_ptr<evalclient::ScoreOutbox> own =
        evalclient::ScoreOutbox::make_own(setup_.outbox_file, why, &outbox_err_);
    writer_ = own.get();
    if (!own) {
        if (why != outbox_problem_) common::report_error("score upload", why);  // once a cause
        outbox_problem_ = why;
        return false;
    }
    outboxes_.push_back(std::move(own));
    return true;
}

// An entry that already has an outbox is skipped, so journal_again() can run repeatedly without
// adding duplicates.
bool ScoreUploads::journal(evalclient::ScoreEntry& entry) {
    if (entry.outbox) return true;
    if (!writer_ && !make_own()) return false;  // tried again: the folder may take one now
    // Where to look for it in score.txt at the next start: from its start when it is there.
    struct stat st {};
    // A record about to be appended to a 4096-byte score.txt stores 4096, so the next start
    // searches for it from byte 4096 on.
    const std::uint64_t size = !entry.in_score_file && ::stat(setup_.score_file.c_str(), &st) == 0
                                   ? static_cast<std::uint64_t>(st.st_size)
                                   : 0;
    // At most two tries: one on writer_, and after the shared outbox turned out to be taken, one
    // on the new file that make_own() just made writer_.
    for (int tries = 0; tries < 2 && writer_; ++tries) {
        try {
            entry.outbox_id = writer_->add(entry, size);
            entry.outbox = writer_;
            // A successful add clears the recorded failure, so the next failure is reported and
            // shown again.
            outbox_failure_shown_ = false;
            outbox_problem_.clear();
            outbox_err_ = 0;
            // A record that reached score.txt before any outbox took it has that fact noted at
            // once.
            if (entry.in_score_file) note(entry, evalclient::OutboxNote::in_score_file);
            return true;
        } catch (const std::exception& e) {
            // Another station made the outbox meanwhile: this one keeps a file of its own.
            if (tries > 0 || writer_ != outboxes_.front().get() || !writer_->taken() ||
                !make_own()) {
                // now is false: the caller, through the save notice or say_outbox_state(), decides
                // what the window shows.
                outbox_failed(e.what(), cause_of(e), false);
                return false;
            }
            const std::string text =
                evalclient::score_outbox_own_text(setup_.outbox_file, writer_->path());
            common::report_error("score upload", text);
            if (!closing_) show(station::score_outbox_title, text);
        }
    }
    return false;
}

// Queue records go before unsaved ones, and the loop stops at the first failure, so no later
// record is journaled ahead of an earlier one.
void ScoreUploads::journal_again() {
    for (evalclient::ScoreEntry& e : queue_.records())
        if (!journal(e)) return;
    for (evalclient::ScoreEntry& e : unsaved_)
        if (!journal(e)) return;
}

// True when store() has work: an unsaved record, or a queued record still lacking an outbox.
bool ScoreUploads::to_store() const {
    const auto lacks_outbox = [](const evalclient::ScoreEntry& e) { return !e.outbox; };
    return !unsaved_.empty() ||
           std::any_of(queue_.records().begin(), queue_.records().end(), lacks_outbox);
}

// Stops at the first record score.txt refuses, leaving it and those after it in unsaved_ in order;
// score_problem_ keeps the reason until a later call drains unsaved_.
std::optional<std::string> ScoreUploads::store() {
    journal_again();
    const bool queued = !unsaved_.empty();
    while (!unsaved_.empty()) {
        try {
            evalclient::append_score_record(setup_.score_file, unsaved_.front().record);
        } catch (const std::exception& e) {
            score_problem_ = e.what();
            return score_problem_;
        }
        unsaved_.front().in_score_file = true;
        note(unsaved_.front(), evalclient::OutboxNote::in_score_file);
        // Queued only after the append and its note, so no record is sent while score.txt lacks
        // it.
        queue_.push(std::move(unsaved_.front()));
        unsaved_.erase(unsaved_.begin());
    }
    score_problem_.clear();
    // Records added behind a failing head refresh the open failure notice with the new count.
    if (queued && trouble_) count_follows();
    return std::nullopt;
}

void ScoreUploads::save(std::optional<std::string> record, const std::string& username) {
    // store() journals the new record before it appends it to score.txt.
    if (record) unsaved_.push_back({std::move(*record), username, false});
    const std::optional<std::string> failure = store();
    // send() runs even after a failure, so records already queued keep going while score.txt
    // refuses new ones.
    send();
    if (failure) {
        // Counts the unsaved records that the outbox does hold. With three unsaved and two
        // journaled, the notice gets 3 and 2.
        const std::size_t in_outbox = static_cast<std::size_t>(std::count_if(
            unsaved_.begin(), unsaved_.end(), [](const auto& e) { return e.outbox != nullptr; }));
        station::show_notice(
            setup_.parent, QString::fromUtf8(station::score_save_failed_title),
            text_of(*failure + "\n\n" +
                    evalclient::score_unsaved_text(unsaved_.size(), in_outbox, outbox_name(),
                                                   outbox_problem_)));
        // Thrown after the notice so that the caller learns of the failure too; the record itself
        // stays in unsaved_.
        throw std::runtime_error(*failure);
    }
    say_outbox_state();
}

std::vector<std::string> ScoreUploads::unsaved() const {
    std::vector<std::string> records;
    for (const evalclient::ScoreEntry& e : unsaved_) records.push_back(e.record);
    return records;
}

// A record is in neither file when it is queued with no outbox and not in score.txt, or when it is
// unsaved with no outbox.
std::vector<evalclient::ScoreEntry> ScoreUploads::file_again(std::string& problems) {
    store();
    send();
    std::vector<evalclient::ScoreEntry> nowhere;
    for (const evalclient::ScoreEntry& e : queue_.records())
        if (!e.outbox && !e.in_score_file) nowhere.push_back(e);
    for (const evalclient::ScoreEntry& e : unsaved_)
        if (!e.outbox) nowhere.push_back(e);
    problems.clear();
    if (!score_problem_.empty()) problems = score_problem_;
    // The outbox failure is followed by advice chosen from outbox_err_, which is 0 when no cause
    // was known.
    if (!outbox_problem_.empty())
        problems += (problems.empty() ? "" : "\n") + outbox_problem_ + "。" +
                    evalclient::file_advice_text(outbox_err_, outbox_name()) + "。";
    return nowhere;
}

std::string ScoreUploads::outbox_name() const {
    return writer_ ? writer_->path() : setup_.outbox_file;
}

evalclient::RecordPlace ScoreUploads::place_of(const evalclient::ScoreEntry& entry) const {
    return {entry.in_score_file, entry.outbox ? entry.outbox->path() : std::string()};
}

void ScoreUploads::outbox_failed(const std::string& why, int err, bool now) {
    if (why != outbox_problem_) common::report_error("score upload", why);
    outbox_problem_ = why;
    outbox_err_ = err;
    // The notice opens only for a failure found now, and only once until journal() succeeds; the
    // last argument is the count of records in score.txt alone, none here.
    if (now && !outbox_failure_shown_ && !closing_) {
        outbox_failure_shown_ = true;
        show(station::score_outbox_title,
             evalclient::score_outbox_write_failure_text(why, err, outbox_name(), 0));
    }
}

// Warns only when some queued record is in score.txt alone with no outbox to note its fate;
// otherwise the flag stays clear, so a later call may still warn.
void ScoreUploads::say_outbox_state() {
    if (outbox_problem_.empty() || outbox_failure_shown_ || closing_) return;
    const std::size_t alone = static_cast<std::size_t>(
        std::count_if(queue_.records().begin(), queue_.records().end(),
                      [](const auto& e) { return !e.outbox && e.in_score_file; }));
    if (alone == 0) return;
    outbox_failure_shown_ = true;
    show(station::score_outbox_title, evalclient::score_outbox_write_failure_text(
                                          outbox_problem_, outbox_err_, outbox_name(), alone));
}

bool ScoreUploads::note(const evalclient::ScoreEntry& entry, evalclient::OutboxNote what) {
    // A record with no outbox, or whose file this station cannot write, is not noted; callers read
    // false as its fate being unrecorded.
    if (!entry.outbox || !entry.outbox->writable()) return false;
    try {
        entry.outbox->note(entry.outbox_id, what);
        return true;
    } catch (const std::exception& e) {
        // now is true: a lost note changes what the next start does, so the notice opens at once.
        outbox_failed(std::string(e.what()) + "：无法记下“" +
                          evalclient::score_record_name(entry.record) +
                          (what == evalclient::OutboxNote::in_score_file
                               ? "”已写入 score.txt（下次启动时先查看 score.txt，不会重复写入）"
                               : "”已离开队列，下次启动时它可能再上传一次"),
                      cause_of(e), true);
        return false;
    }
}

// Dereferences trouble_, so callers call it only while a failure is recorded; update_notice
// refreshes the notice rather than reopening it.
void ScoreUploads::count_follows() {
    station::update_notice(
        setup_.parent, QString::fromUtf8(station::score_upload_failed_title),
        text_of(evalclient::score_upload_notice_text(*trouble_, queue_.size(), retry_ms_ / 1000)));
    emit waiting_changed();
}

// Each of the three texts is empty unless a failure is recorded and a record still waits.
QString ScoreUploads::waiting_text() const {
    if (!trouble_ || queue_.empty()) return {};
    return text_of(evalclient::score_waiting_count_text(queue_.size()));
}

QString ScoreUploads::waiting_reason() const {
    if (!trouble_ || queue_.empty()) return {};
    return text_of(evalclient::score_waiting_text(*trouble_, queue_.size()));
}

QString ScoreUploads::waiting_detail() const {
    if (!trouble_ || queue_.empty()) return {};
    return text_of(trouble_->outcome.why);
}

// trouble_over() clears reasons_seen_, so a reason from an earlier spell of trouble opens the
// notice again.
bool ScoreUploads::new_reason(const evalclient::ScoreTrouble& trouble) {
    for (const evalclient::ScoreTrouble& seen : reasons_seen_)
        if (evalclient::same_reason(seen, trouble)) return false;
    reasons_seen_.push_back(trouble);
    return true;
}

void ScoreUploads::trouble_over() {
    station::close_notice(setup_.parent, QString::fromUtf8(station::score_upload_failed_title));
    trouble_.reset();
    reasons_seen_.clear();
    sent_since_trouble_ = refused_since_trouble_ = 0;
    emit waiting_changed();
}

// The timer is stopped so that a retry from a reload does not run again when the timer fires;
// queue_.retry() releases the waiting head before next().
void ScoreUploads::retry() {
    retry_timer_.stop();
    queue_.retry();
    next();
}

void ScoreUploads::next() {
    if (to_store()) {
        const bool unsaved = !unsaved_.empty();
        store();
        // Comparing before and after store() detects that this call drained a backlog, and only
        // then replaces the save-failure notice.
        if (unsaved && unsaved_.empty() && !closing_)
            station::update_notice(
                setup_.parent, QString::fromUtf8(station::score_save_failed_title),
                QStringLiteral("之前没能写入 score.txt 的成绩记录现已写入，并交给"
                               "上传队列。"));
        say_outbox_state();
    }
    send();
}

void ScoreUploads::send() {
    // Only one curl runs at a time; a record queued meanwhile is sent from finished() through
    // next().
    if (process_->state() != QProcess::NotRunning) return;
    const evalclient::ScoreEntry* entry = queue_.next();
    // What cannot be sent as it is would go cut or changed: it is set aside instead.
    bool set_aside_here = false;
    // Each unsendable head is set aside and the next one examined, so one bad record never blocks
    // those behind it.
    while (entry) {
        std::string problem = evalclient::score_entry_problem(*entry);
        // A record of the file whose going cannot be noted would go again at the next start.
        if (problem.empty() && entry->outbox && !entry->outbox->can_note())
            problem =
                entry->outbox->why_unwritable() + "，因此不上传它（否则下次启动会再上传一次）";
        if (problem.empty()) break;
        set_aside(problem, false);
        set_aside_here = true;
        entry = queue_.next();
    }
    // went() runs once for the whole batch, so the notices change once.
    if (set_aside_here) went();
    if (!entry) return;
    // An upload is starting, so a pending retry would be redundant; failed() arms the timer again
    // if this one fails.
    retry_timer_.stop();
    QString base;
    try {
        // Read at every send, so a changed config.ini takes effect at the next upload.
        base = setup_.base_server();
    } catch (const std::exception&) {
        // Handled like a network failure: the head stays queued and the timer retries it.
        failed({evalclient::UploadEnd::setup, "config.ini 的 [system] 中没有 base_server", 0, {}},
               "（未设置地址）");
        return;
    }
    QStringList arguments;
    try {
        for (const std::string& a : evalclient::score_upload_arguments(
                 base.toStdString(), entry->username, entry->record, setup_.time_limit_seconds()))
            arguments << QString::fromStdString(a);
    } catch (const std::exception& e) {
        failed({evalclient::UploadEnd::setup, e.what(), 0, {}}, base.toStdString());
        return;
    }
    // Kept for this upload's reports; finished() and start_failed() pass it to failed().
    address_ = evalclient::score_endpoint(base.toStdString());
    process_->start(QStringLiteral("curl"), arguments);
}

// Earlier-run records sit at the head of the queue, so the head's username is the one that went.
// With 2 waiting, the count goes 1, then 0, and leftovers_done_ becomes true.
void ScoreUploads::left(bool sent) {
    if (leftovers_waiting_ == 0) return;
    if (sent) {
        const std::string& user = queue_.records().front().username;
        auto it = std::find_if(leftovers_sent_.begin(), leftovers_sent_.end(),
                               [&](const auto& u) { return u.first == user; });
        if (it == leftovers_sent_.end())
            leftovers_sent_.push_back({user, 1});
        else
            ++it->second;
    } else {
        ++leftovers_set_aside_;
    }
    leftovers_done_ = --leftovers_waiting_ == 0;
}

void ScoreUploads::set_aside(const std::string& why, bool by_server) {
    // Copied, not referenced: queue_.refused() below removes the head, and entry is still read
    // afterwards.
    const evalclient::ScoreEntry entry = queue_.records().front();
    std::string kept_in;
    // Places are tried in order: score.txt, then a set-aside mark in the outbox, then the full
    // record on standard error.
    if (entry.in_score_file) {
        note(entry, evalclient::OutboxNote::set_aside);
    } else {
        try {
            evalclient::append_score_record(setup_.score_file, entry.record);
            kept_in = "已补写入 score.txt";
            // Two notes: the first so that the next start does not append the record again, the
            // second so that it is not sent again.
            note(entry, evalclient::OutboxNote::in_score_file);
            note(entry, evalclient::OutboxNote::set_aside);
        } catch (const std::exception& e) {
            if (note(entry, evalclient::OutboxNote::set_aside)) {
                kept_in = "score.txt 无法写入，记录保存在 " + entry.outbox->path() +
                          " 中（标为搁置，不再上传；下次启动时补写入 score.txt）";
            } else {
                kept_in =
                    "score.txt 和 " + outbox_name() + " 都无法写入，记录全文只在标准错误输出中";
                common::report_error("score upload", "成绩记录全文（用户名“" + entry.username +
                                                         "”）：\n" + entry.record);
            }
        }
    }
    left(false);
    queue_.refused(why, kept_in, by_server);
    // The entry that refused() has just added is the last one.
    const evalclient::ScoreQueue::SetAside& aside = queue_.set_aside().back();
    if (by_server) {
        if (trouble_) ++refused_since_trouble_;
        common::report_error("score upload", evalclient::score_upload_refusal_text(aside));
        if (!closing_)
            show(station::score_refused_title,
                 evalclient::score_refusal_notice_text(queue_.set_aside()));
    } else {
        const std::string text = evalclient::score_unsendable_text(entry.record, why, kept_in);
        common::report_error("score upload", text);
        if (!closing_) show(station::score_unsendable_title, text);
    }
}

void ScoreUploads::finished(int exit_code, QProcess::ExitStatus status) {
    const QByteArray output = process_->readAllStandardOutput();
    const QByteArray error = process_->readAllStandardError();
    // Both outputs are read before the in-flight check, so nothing is left over for the next curl.
    if (!queue_.in_flight()) return;
    evalclient::UploadOutcome outcome = evalclient::score_upload_outcome(
        status == QProcess::CrashExit, exit_code, output.toStdString(), error.toStdString());
    switch (outcome.end) {
        case evalclient::UploadEnd::sent:
            // Noted, and counted by left(), before queue_.sent() removes the head, since both read
            // queue_.records().front().
            note(queue_.records().front(), evalclient::OutboxNote::sent);
            left(true);
            queue_.sent();
            if (trouble_) ++sent_since_trouble_;
            break;
        case evalclient::UploadEnd::refused:
            set_aside(outcome.why, true);
            break;
        case evalclient::UploadEnd::setup:
        case evalclient::UploadEnd::failed:
            // Returns without went() and next(), because failed() calls next() itself.
            failed(std::move(outcome), address_);
            return;
    }
    went();
    next();
}

void ScoreUploads::went() {
    if (closing_) return;
    // While the trouble lasts and records wait, only the count changes.
    if (trouble_ && !queue_.empty()) {
        count_follows();
        return;
    }
    std::string text;
    if (leftovers_done_) {
        leftovers_done_ = false;
        text = evalclient::score_leftovers_text(leftovers_sent_, leftovers_set_aside_, address_);
    }
    if (trouble_) {
        text += (text.empty() ? "" : "\n\n") + evalclient::score_upload_recovered_text(
                                                   sent_since_trouble_, refused_since_trouble_,
                                                   address_);  // after a reload perhaps elsewhere
        trouble_over();
    }
    if (text.empty()) return;
    common::report_error("score upload", text);
    show(station::score_upload_recovered_title, text, NoticeIcon::information);
}

// Only FailedToStart is handled here: a crashed curl also emits finished(), which reports it.
void ScoreUploads::start_failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !queue_.in_flight()) return;
    failed({evalclient::UploadEnd::failed,
            evalclient::score_upload_start_failure(process_->errorString().toStdString()),
            0,
            {}},
           address_);
}

void ScoreUploads::failed(evalclient::UploadOutcome outcome, std::string address) {
    // queue_.failed() keeps the head, which then supplies the failed record and where it is kept.
    queue_.failed();
    const evalclient::ScoreEntry& head = queue_.records().front();
    evalclient::ScoreTrouble trouble{head.record, std::move(outcome), std::move(address),
                                     place_of(head)};
    const std::string text =
        evalclient::score_upload_notice_text(trouble, queue_.size(), retry_ms_ / 1000);
    common::report_error("score upload", text);
    // Shown, closed or not, for a reason not seen while records wait; else only the count and
    // the words follow.
    const bool news = new_reason(trouble);
    trouble_ = std::move(trouble);
    emit waiting_changed();
    if (!closing_) {
        const QString title = QString::fromUtf8(station::score_upload_failed_title);
        if (news)
            station::show_notice(setup_.parent, title, text_of(text));
        else
            station::update_notice(setup_.parent, title, text_of(text));
    }
    // Armed only when the queue says records wait and the window is still open.
    if (queue_.waiting() && !closing_) retry_timer_.start(retry_ms_);
    next();  // at once when a record came meanwhile
}

// Records are filed first, then one last send round with the waiting head released, bounded by
// close_wait_ms_.
void ScoreUploads::close() {
    closing_ = true;  // the window goes: standard error only
    // What a file lacks goes there once more; the records that score.txt could not take go,
    // written or not, to the queue, which the close keeps for the next start.
    store();
    for (evalclient::ScoreEntry& entry : unsaved_) {
        common::report_error("timer_save", "这条成绩记录没有写入 score.txt（" + score_problem_ +
                                               "）；它仍交给评测服务器，关闭时的报告说明它"
                                               "最终保存在哪里");
        // Queued though score.txt lacks them; the report below says where each one truly ends up.
        queue_.push(std::move(entry));
    }
    unsaved_.clear();

    retry_timer_.stop();
    queue_.retry();
    send();
    // One deadline for all records: each finished() starts the next send. With 5000 ms and a first
    // upload of 3000 ms, the rest share 2000 ms.
    const QDeadlineTimer deadline(close_wait_ms_);
    while (process_->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process_->waitForFinished(static_cast<int>(deadline.remainingTime()));
    }
    if (process_->state() != QProcess::NotRunning) {
        // The record in flight stays in the outbox: the server may have it without having
        // answered, and then gets it a second time.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
    if (queue_.empty()) return;
    evalclient::UnsentAtClose unsent;
    // Each remaining record falls into exactly one group: in an outbox, else in score.txt alone,
    // else nowhere.
    for (const evalclient::ScoreEntry& e : queue_.records()) {
        if (e.outbox)
            unsent.in_outbox.push_back(&e);
        else if (e.in_score_file)
            unsent.only_in_score_file.push_back(&e);
        else
            unsent.nowhere.push_back(&e);
    }
    common::report_error("score upload", evalclient::score_upload_unsent_text(unsent, outbox_name(),
                                                                              outbox_problem_));
}

}  // namespace station
