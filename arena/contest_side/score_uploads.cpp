#include "contest_side/score_uploads.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <stdexcept>

#include "common/guard.h"
#include "contest_side/timer_texts.h"
#include "evalclient/score_file.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"

namespace station {

namespace {
QString text_of(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ScoreUploads::ScoreUploads(Setup setup)
    : setup_(std::move(setup)), process_(std::make_unique<QProcess>()) {
    if (setup_.outbox_file.empty()) setup_.outbox_file = evalclient::score_outbox_file;
    outbox_ = std::make_unique<evalclient::ScoreOutbox>(setup_.outbox_file);
    connect(process_.get(), &QProcess::finished, this, &ScoreUploads::finished);
    connect(process_.get(), &QProcess::errorOccurred, this, &ScoreUploads::start_failed);
    retry_timer_.setSingleShot(true);
    connect(&retry_timer_, &QTimer::timeout, this, &ScoreUploads::retry);
}

ScoreUploads::~ScoreUploads() {
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void ScoreUploads::show(const char* title, const std::string& text, NoticeIcon icon) {
    station::show_notice(setup_.parent, QString::fromUtf8(title), text_of(text), QString(), icon);
}

void ScoreUploads::start() {
    evalclient::ScoreOutbox::Opened opened = outbox_->open();
    const std::string& file = setup_.outbox_file;
    if (opened.stale_removed > 0)
        common::report_error("score upload", "removed " + std::to_string(opened.stale_removed) +
                                                 " piece(s) of a write to " + file +
                                                 " that a crash had cut off");
    const std::string said =
        evalclient::score_outbox_open_text(opened, file, outbox_->why_unwritable());
    if (!said.empty()) {
        common::report_error("score upload", said);
        show(station::score_outbox_title, said);
    }
    if (!outbox_->writable()) opened.waiting.clear();
    // Records that score.txt could not take, set aside in the outbox: score.txt gets them now.
    for (const evalclient::ScoreOutbox::Held& kept : opened.kept) {
        try {
            evalclient::append_score_record(setup_.score_file, kept.record.entry.record);
            outbox_->note(kept.id, evalclient::OutboxState::done);
        } catch (const std::exception& e) {
            common::report_error("score upload",
                                 std::string(e.what()) + "：搁置的记录仍只保存在 " + file + " 中");
        }
    }
    leftovers_waiting_ = opened.waiting.size();
    for (evalclient::ScoreOutbox::Held& held : opened.waiting) {
        evalclient::ScoreEntry entry = std::move(held.record.entry);
        entry.in_score_file = held.record.in_score_file;
        entry.outbox_id = held.id;
        queue_.push(std::move(entry));
    }
    next();
}

void ScoreUploads::save(std::optional<std::string> record, const std::string& username) {
    if (record) unsaved_.push_back({std::move(*record), username});
    while (!unsaved_.empty()) {
        try {
            evalclient::append_score_record(setup_.score_file, unsaved_.front().record);
        } catch (const std::exception& e) {
            station::show_notice(setup_.parent, QString::fromUtf8(station::score_save_failed_title),
                                 QString::fromUtf8(e.what()) + QStringLiteral("\n\n") +
                                     station::score_unsaved_text(unsaved_.size()));
            throw;
        }
        push(std::move(unsaved_.front()));
        unsaved_.erase(unsaved_.begin());
    }
}

std::vector<std::string> ScoreUploads::unsaved() const {
    std::vector<std::string> records;
    for (const evalclient::ScoreEntry& e : unsaved_) records.push_back(e.record);
    return records;
}

void ScoreUploads::push(evalclient::ScoreEntry entry) {
    if (outbox_->writable()) {
        try {
            entry.outbox_id = outbox_->add({entry, entry.in_score_file});
            outbox_failure_shown_ = false;
            outbox_problem_.clear();
        } catch (const std::exception& e) {
            outbox_failed(e.what());
        }
    } else {
        outbox_problem_ = outbox_->why_unwritable();
    }
    queue_.push(std::move(entry));
    if (trouble_) count_follows();
    next();
}

void ScoreUploads::outbox_failed(const std::string& why) {
    outbox_problem_ = why;
    const std::string text = evalclient::score_outbox_write_failure_text(why);
    common::report_error("score upload", text);
    if (!outbox_failure_shown_ && !closing_) {
        outbox_failure_shown_ = true;
        show(station::score_outbox_title, text);
    }
}

void ScoreUploads::note(const evalclient::ScoreEntry& entry, evalclient::OutboxState state) {
    if (entry.outbox_id == 0 || !outbox_->writable()) return;
    try {
        outbox_->note(entry.outbox_id, state);
    } catch (const std::exception& e) {
        outbox_failed(std::string(e.what()) + "：无法记下“" +
                      evalclient::score_record_name(entry.record) +
                      "”已离开队列，下次启动时它可能再上传一次");
    }
}

void ScoreUploads::count_follows() {
    station::update_notice(
        setup_.parent, QString::fromUtf8(station::score_upload_failed_title),
        text_of(evalclient::score_upload_notice_text(*trouble_, queue_.size(), retry_ms_ / 1000)));
    emit waiting_changed();
}

QString ScoreUploads::waiting_text() const {
    if (!trouble_ || queue_.empty()) return {};
    return text_of(evalclient::score_waiting_text(*trouble_, queue_.size()));
}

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

void ScoreUploads::retry() {
    retry_timer_.stop();
    queue_.retry();
    next();
}

void ScoreUploads::next() {
    if (process_->state() != QProcess::NotRunning) return;
    const evalclient::ScoreEntry* entry = queue_.next();
    // What cannot be sent as it is would go cut or changed: it is set aside instead.
    bool set_aside_here = false;
    while (entry) {
        std::string problem = evalclient::score_entry_problem(*entry);
        // A record of the file whose going cannot be noted would go again at the next start.
        if (problem.empty() && entry->outbox_id != 0 && !outbox_->can_note(entry->outbox_id))
            problem = outbox_->why_unwritable() + "，因此不上传它（否则下次启动会再上传一次）";
        if (problem.empty()) break;
        set_aside(problem, false);
        set_aside_here = true;
        entry = queue_.next();
    }
    if (set_aside_here) went();
    if (!entry) return;
    retry_timer_.stop();
    QString base;
    try {
        base = setup_.base_server();
    } catch (const std::exception&) {
        failed({entry->record,
                {evalclient::UploadEnd::setup, "config.ini 的 [system] 中没有 base_server", 0, {}},
                "（未设置地址）"});
        return;
    }
    QStringList arguments;
    try {
        for (const std::string& a : evalclient::score_upload_arguments(
                 base.toStdString(), entry->username, entry->record, setup_.time_limit_seconds()))
            arguments << QString::fromStdString(a);
    } catch (const std::exception& e) {
        failed(
            {entry->record, {evalclient::UploadEnd::setup, e.what(), 0, {}}, base.toStdString()});
        return;
    }
    address_ = evalclient::score_endpoint(base.toStdString());
    process_->start(QStringLiteral("curl"), arguments);
}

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
    const evalclient::ScoreEntry entry = queue_.records().front();
    std::string kept_in;
    if (entry.in_score_file) {
        note(entry, evalclient::OutboxState::done);
    } else {
        try {
            evalclient::append_score_record(setup_.score_file, entry.record);
            kept_in = "已补写入 score.txt";
            note(entry, evalclient::OutboxState::done);
        } catch (const std::exception& e) {
            bool in_outbox = false;
            if (entry.outbox_id != 0) {
                try {
                    outbox_->note(entry.outbox_id, evalclient::OutboxState::kept);
                    in_outbox = true;
                } catch (const std::exception&) {
                }
            }
            if (in_outbox) {
                kept_in = "score.txt 无法写入，记录保存在 " + setup_.outbox_file +
                          " 中（标为搁置，不再上传；下次启动时补写入 score.txt）";
            } else {
                kept_in = "score.txt 和 " + setup_.outbox_file +
                          " 都无法写入，记录全文只在标准错误输出中";
                common::report_error("score upload", "成绩记录全文（用户名“" + entry.username +
                                                         "”）：\n" + entry.record);
            }
        }
    }
    left(false);
    queue_.refused(why, kept_in, by_server);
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
    if (!queue_.in_flight()) return;
    evalclient::UploadOutcome outcome = evalclient::score_upload_outcome(
        status == QProcess::CrashExit, exit_code, output.toStdString(), error.toStdString());
    switch (outcome.end) {
        case evalclient::UploadEnd::sent:
            note(queue_.records().front(), evalclient::OutboxState::done);
            left(true);
            queue_.sent();
            if (trouble_) ++sent_since_trouble_;
            break;
        case evalclient::UploadEnd::refused:
            set_aside(outcome.why, true);
            break;
        case evalclient::UploadEnd::setup:
        case evalclient::UploadEnd::failed:
            failed({queue_.records().front().record, std::move(outcome), address_});
            return;
    }
    went();
    next();
}

void ScoreUploads::went() {
    if (closing_) return;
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

void ScoreUploads::start_failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !queue_.in_flight()) return;
    failed({queue_.records().front().record,
            {evalclient::UploadEnd::failed,
             evalclient::score_upload_start_failure(process_->errorString().toStdString()),
             0,
             {}},
            address_});
}

void ScoreUploads::failed(evalclient::ScoreTrouble trouble) {
    queue_.failed();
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
    if (queue_.waiting() && !closing_) retry_timer_.start(retry_ms_);
    next();  // at once when a record came meanwhile
}

void ScoreUploads::close() {
    // The records that score.txt could not take go into it once more and, written or not, to
    // the queue, which the close keeps for the next start.
    for (evalclient::ScoreEntry& entry : unsaved_) {
        try {
            evalclient::append_score_record(setup_.score_file, entry.record);
        } catch (const std::exception& e) {
            entry.in_score_file = false;
            common::report_error("timer_save", std::string(e.what()) +
                                                   "：这条成绩记录没有写入 score.txt；它仍交"
                                                   "给评测服务器，关闭时的报告说明它最终"
                                                   "保存在哪里");
        }
        push(std::move(entry));
    }
    unsaved_.clear();

    closing_ = true;  // the window goes: standard error only
    retry_timer_.stop();
    queue_.retry();
    next();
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
    for (const evalclient::ScoreEntry& e : queue_.records()) {
        if (e.outbox_id != 0)
            unsent.in_outbox.push_back(&e);
        else if (e.in_score_file)
            unsent.only_in_score_file.push_back(&e);
        else
            unsent.nowhere.push_back(&e);
    }
    common::report_error("score upload", evalclient::score_upload_unsent_text(
                                             unsent, setup_.outbox_file, outbox_problem_));
}

}  // namespace station
