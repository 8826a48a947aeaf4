#include "contest_side/score_uploads.h"

#include <QDeadlineTimer>

#include <stdexcept>

#include "common/guard.h"
#include "contest_side/timer_texts.h"
#include "evalclient/score_file.h"
#include "evalclient/score_outbox.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"

namespace station {

namespace {
QString text_of(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ScoreUploads::ScoreUploads(Setup setup)
    : setup_(std::move(setup)), process_(std::make_unique<QProcess>()) {
    if (setup_.outbox_file.empty()) setup_.outbox_file = evalclient::score_outbox_file;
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

void ScoreUploads::show(const char* title, const std::string& text) {
    station::show_notice(setup_.parent, QString::fromUtf8(title), text_of(text));
}

void ScoreUploads::start() {
    evalclient::OutboxLoad load = evalclient::load_score_outbox(setup_.outbox_file);
    outbox_writable_ = load.writable;
    if (!load.problem.empty()) {
        // A file that stays where it is would bring its records back at every start: they
        // are not sent from it.
        const std::string text =
            "无法完整读取 " + setup_.outbox_file + "：" + load.problem + "。\n\n" +
            (load.writable ? "原文件已改名为 " + load.moved_to + "，内容没有丢失。其中已读出的 " +
                                 std::to_string(load.entries.size()) + " 条记录现在先上传。"
                           : std::string("文件保持原样，其中的记录本次不上传；本次运行也不改写它，"
                                         "关闭时仍未上传的记录只保存在 score.txt 中。请修复该文件"
                                         "（或其所在文件夹）后重新启动工作站。")) +
            "\n\n所有记录都在 score.txt 中，请查看，必要时交给比赛组织方。";
        common::report_error("score upload", text);
        show(station::score_outbox_title, text);
    }
    if (!load.writable) load.entries.clear();
    for (evalclient::ScoreEntry& entry : load.entries) queue_.push(std::move(entry));
    if (!load.moved_to.empty()) outbox_save();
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
    queue_.push(std::move(entry));
    outbox_save();
    if (trouble_) count_follows();
    next();
}

void ScoreUploads::count_follows() {
    station::update_notice(setup_.parent, QString::fromUtf8(station::score_upload_failed_title),
                           text_of(evalclient::score_upload_notice_text(*trouble_, queue_.size(),
                                                                        retry_ms_ / 1000)));
}

void ScoreUploads::retry() {
    retry_timer_.stop();
    queue_.retry();
    next();
}

void ScoreUploads::next() {
    if (process_->state() != QProcess::NotRunning) return;
    const evalclient::ScoreEntry* entry = queue_.next();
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
        failed({entry->record, {evalclient::UploadEnd::setup, e.what(), 0, {}}, base.toStdString()});
        return;
    }
    address_ = evalclient::score_endpoint(base.toStdString());
    process_->start(QStringLiteral("curl"), arguments);
}

void ScoreUploads::finished(int exit_code, QProcess::ExitStatus status) {
    const QByteArray output = process_->readAllStandardOutput();
    const QByteArray error = process_->readAllStandardError();
    if (!queue_.in_flight()) return;
    evalclient::UploadOutcome outcome = evalclient::score_upload_outcome(
        status == QProcess::CrashExit, exit_code, output.toStdString(), error.toStdString());
    const std::string record = queue_.records().front().record;
    switch (outcome.end) {
        case evalclient::UploadEnd::sent:
            queue_.sent();
            if (trouble_) ++sent_since_trouble_;
            break;
        case evalclient::UploadEnd::refused:
            queue_.refused(outcome.why);
            if (trouble_) ++refused_since_trouble_;
            common::report_error("score upload",
                                 evalclient::score_upload_refusal_text(record, outcome.why));
            if (!closing_)
                show(station::score_refused_title,
                     evalclient::score_refusal_notice_text(queue_.set_aside()));
            break;
        case evalclient::UploadEnd::setup:
        case evalclient::UploadEnd::failed:
            failed({record, std::move(outcome), address_});
            return;
    }
    went();
    next();
}

void ScoreUploads::went() {
    outbox_save();
    if (!trouble_ || closing_) return;
    if (!queue_.empty()) {
        count_follows();
        return;
    }
    const std::string text = evalclient::score_upload_recovered_text(
        sent_since_trouble_, refused_since_trouble_,
        address_);  // where they went, after a reload perhaps elsewhere
    common::report_error("score upload", text);
    station::close_notice(setup_.parent, QString::fromUtf8(station::score_upload_failed_title));
    show(station::score_upload_recovered_title, text);
    trouble_.reset();
    sent_since_trouble_ = refused_since_trouble_ = 0;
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
    // Shown when the fault is new or asks for another check; else only the count follows.
    const evalclient::UploadOutcome* before = trouble_ ? &trouble_->outcome : nullptr;
    const bool news = !before || before->end != trouble.outcome.end ||
                      (trouble.outcome.end == evalclient::UploadEnd::setup &&
                       before->status != trouble.outcome.status);
    trouble_ = std::move(trouble);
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

bool ScoreUploads::outbox_save() {
    if (!outbox_writable_) return false;
    try {
        evalclient::save_score_outbox(setup_.outbox_file, queue_.records());
        outbox_failure_shown_ = false;
        return true;
    } catch (const std::exception& e) {
        const std::string text =
            std::string(e.what()) +
            "。\n\n未上传的成绩记录仍在内存中照常上传，也都在 score.txt 中；但若工作站关闭时仍未"
            "上传，下次启动不会自动补传。请检查项目文件夹是否可写、磁盘是否有空间。";
        common::report_error("score upload", text);
        if (!outbox_failure_shown_ && !closing_) {
            outbox_failure_shown_ = true;
            show(station::score_outbox_title, text);
        }
        return false;
    }
}

void ScoreUploads::close() {
    // The records that score.txt could not take go into it once more and, written or not, to
    // the queue, which the close keeps for the next start.
    for (evalclient::ScoreEntry& entry : unsaved_) {
        try {
            evalclient::append_score_record(setup_.score_file, entry.record);
        } catch (const std::exception& e) {
            common::report_error(
                "timer_save",
                std::string(e.what()) + "：这条成绩记录没有写入 score.txt，只上传到评测服务器");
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
    const bool kept = outbox_save();
    common::report_error("score upload", evalclient::score_upload_unsent_text(
                                             queue_.records(), setup_.outbox_file, kept));
}

}  // namespace station
