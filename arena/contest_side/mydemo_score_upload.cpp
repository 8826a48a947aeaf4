// The score upload queue: the records go to the evaluation server one at a time and in order,
// each within its time limit. A record that failed for a reason that may pass, or because the
// address, route or login is wrong, stays at the head; the records that wait are tried again
// on a timer, after a reload, and with the next record. The window says so once and keeps the
// count of what waits; it says so again when they have gone. A record that the server refused
// for good is set aside and said in the window with its run; the next one goes at once. What
// is not sent is kept in the outbox file, whose records the next start sends first. The
// window's boxes are not modal.
#include "window/mydemo.h"

#include <QDeadlineTimer>

#include "common/guard.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"

namespace {
QString text_of(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void Mydemo::score_upload_init() {
    score_retry_timer = std::make_unique<QTimer>();
    score_retry_timer->setSingleShot(true);
    connect(score_retry_timer.get(), &QTimer::timeout, this, &Mydemo::score_upload_retry);

    evalclient::OutboxLoad load = evalclient::load_score_outbox(score_outbox_path);
    score_outbox_writable = load.writable;
    if (!load.problem.empty()) {
        // A file that stays where it is would bring its records back at every start: they
        // are not sent from it.
        const std::string text =
            "无法完整读取 " + score_outbox_path + "：" + load.problem + "。\n\n" +
            (load.writable ? "原文件已改名为 " + load.moved_to + "，内容没有丢失。其中已读出的 " +
                                 std::to_string(load.entries.size()) + " 条记录现在先上传。"
                           : std::string("文件保持原样，其中的记录本次不上传；本次运行也不改写它，"
                                         "关闭时仍未上传的记录只保存在 score.txt 中。请修复该文件"
                                         "（或其所在文件夹）后重新启动工作站。")) +
            "\n\n所有记录都在 score.txt 中，请查看，必要时交给比赛组织方。";
        common::report_error("score upload", text);
        station::show_notice(this, QString::fromUtf8(station::score_outbox_title), text_of(text));
    }
    if (!load.writable) load.entries.clear();
    for (evalclient::ScoreEntry& entry : load.entries) score_queue.push(std::move(entry));
    if (!load.moved_to.empty()) score_outbox_save();
    score_upload_next();
}

void Mydemo::score_upload_push(std::string record) {
    score_queue.push({std::move(record), username.toStdString()});
    score_outbox_save();
    if (score_upload_trouble) score_upload_count_follows();
    score_upload_next();
}

void Mydemo::score_upload_count_follows() {
    station::update_notice(this, QString::fromUtf8(station::score_upload_failed_title),
                           text_of(evalclient::score_upload_notice_text(
                               *score_upload_trouble, score_queue.size(), score_retry_ms / 1000)));
}

void Mydemo::score_upload_retry() {
    score_retry_timer->stop();
    score_queue.retry();
    score_upload_next();
}

void Mydemo::score_upload_next() {
    if (process_score->state() != QProcess::NotRunning) return;
    const evalclient::ScoreEntry* entry = score_queue.next();
    if (!entry) return;
    score_retry_timer->stop();
    QString base;
    try {
        base = base_server();
    } catch (const std::exception&) {
        score_upload_failed(
            {entry->record,
             {evalclient::UploadEnd::setup, "config.ini 的 [system] 中没有 base_server", 0, {}},
             "（未设置地址）"});
        return;
    }
    QStringList arguments;
    try {
        for (const std::string& a : evalclient::score_upload_arguments(
                 base.toStdString(), entry->username, entry->record, server_time_limit_seconds))
            arguments << QString::fromStdString(a);
    } catch (const std::exception& e) {
        score_upload_failed(
            {entry->record, {evalclient::UploadEnd::setup, e.what(), 0, {}}, base.toStdString()});
        return;
    }
    score_upload_address = evalclient::score_endpoint(base.toStdString());
    process_score->start(QStringLiteral("curl"), arguments);
}

void Mydemo::score_upload_finished(int exit_code, QProcess::ExitStatus status) {
    const QByteArray output = process_score->readAllStandardOutput();
    const QByteArray error = process_score->readAllStandardError();
    if (!score_queue.in_flight()) return;
    evalclient::UploadOutcome outcome = evalclient::score_upload_outcome(
        status == QProcess::CrashExit, exit_code, output.toStdString(), error.toStdString());
    const std::string record = score_queue.records().front().record;
    switch (outcome.end) {
        case evalclient::UploadEnd::sent:
            score_queue.sent();
            if (score_upload_trouble) ++score_upload_sent_since_trouble;
            break;
        case evalclient::UploadEnd::refused:
            score_queue.refused(outcome.why);
            if (score_upload_trouble) ++score_upload_refused_since_trouble;
            common::report_error("score upload",
                                 evalclient::score_upload_refusal_text(record, outcome.why));
            if (!score_upload_closing) {
                station::show_notice(
                    this, QString::fromUtf8(station::score_refused_title),
                    text_of(evalclient::score_refusal_notice_text(score_queue.set_aside())));
            }
            break;
        case evalclient::UploadEnd::setup:
        case evalclient::UploadEnd::failed:
            score_upload_failed({record, std::move(outcome), score_upload_address});
            return;
    }
    score_upload_went();
    score_upload_next();
}

void Mydemo::score_upload_went() {
    score_outbox_save();
    if (!score_upload_trouble || score_upload_closing) return;
    const QString failed_title = QString::fromUtf8(station::score_upload_failed_title);
    if (!score_queue.empty()) {
        score_upload_count_follows();
        return;
    }
    const std::string text = evalclient::score_upload_recovered_text(
        score_upload_sent_since_trouble, score_upload_refused_since_trouble,
        score_upload_address);  // where they went, after a reload perhaps elsewhere
    common::report_error("score upload", text);
    station::close_notice(this, failed_title);
    station::show_notice(this, QString::fromUtf8(station::score_upload_recovered_title),
                         text_of(text));
    score_upload_trouble.reset();
    score_upload_sent_since_trouble = score_upload_refused_since_trouble = 0;
}

void Mydemo::score_upload_start_failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !score_queue.in_flight()) return;
    score_upload_failed(
        {score_queue.records().front().record,
         {evalclient::UploadEnd::failed,
          evalclient::score_upload_start_failure(process_score->errorString().toStdString()),
          0,
          {}},
         score_upload_address});
}

void Mydemo::score_upload_failed(evalclient::ScoreTrouble trouble) {
    score_queue.failed();
    const std::string text =
        evalclient::score_upload_notice_text(trouble, score_queue.size(), score_retry_ms / 1000);
    common::report_error("score upload", text);
    // Shown when the fault is new or asks for another check; else only the count follows.
    const evalclient::UploadOutcome* before =
        score_upload_trouble ? &score_upload_trouble->outcome : nullptr;
    const bool news = !before || before->end != trouble.outcome.end ||
                      (trouble.outcome.end == evalclient::UploadEnd::setup &&
                       before->status != trouble.outcome.status);
    score_upload_trouble = std::move(trouble);
    if (!score_upload_closing) {
        const QString title = QString::fromUtf8(station::score_upload_failed_title);
        if (news)
            station::show_notice(this, title, text_of(text));
        else
            station::update_notice(this, title, text_of(text));
    }
    if (score_queue.waiting() && !score_upload_closing) score_retry_timer->start(score_retry_ms);
    score_upload_next();  // at once when a record came meanwhile
}

bool Mydemo::score_outbox_save() {
    if (!score_outbox_writable) return false;
    try {
        evalclient::save_score_outbox(score_outbox_path, score_queue.records());
        score_outbox_failure_shown = false;
        return true;
    } catch (const std::exception& e) {
        const std::string text =
            std::string(e.what()) +
            "。\n\n未上传的成绩记录仍在内存中照常上传，也都在 score.txt 中；但若工作站关闭时仍未"
            "上传，下次启动不会自动补传。请检查项目文件夹是否可写、磁盘是否有空间。";
        common::report_error("score upload", text);
        if (!score_outbox_failure_shown && !score_upload_closing) {
            score_outbox_failure_shown = true;
            station::show_notice(this, QString::fromUtf8(station::score_outbox_title),
                                 text_of(text));
        }
        return false;
    }
}

void Mydemo::score_upload_close() {
    score_upload_closing = true;  // the window goes: standard error only
    score_retry_timer->stop();
    score_queue.retry();
    score_upload_next();
    const QDeadlineTimer deadline(score_close_wait_ms);
    while (process_score->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process_score->waitForFinished(static_cast<int>(deadline.remainingTime()));
    }
    if (process_score->state() != QProcess::NotRunning) {
        // The record in flight stays in the outbox: the server may have it without having
        // answered, and then gets it a second time.
        process_score->disconnect(this);
        process_score->kill();
        process_score->waitForFinished(1000);
    }
    if (score_queue.empty()) return;
    const bool kept = score_outbox_save();
    common::report_error("score upload", evalclient::score_upload_unsent_text(
                                             score_queue.records(), score_outbox_path, kept));
}
