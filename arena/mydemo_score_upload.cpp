// The score upload queue: the records go to the evaluation server one at a time and in order,
// each within its time limit. A record that failed for a reason that may pass stays at the
// head and is tried again with the next one; such failures go to standard error, and once
// into the window. A record that the server refused for good is set aside and said in the
// window with its run; the next one goes at once. The window's boxes are not modal.
#include "mydemo.h"

#include <QDeadlineTimer>

#include "common/guard.h"
#include "form_texts.h"
#include "user_dialogs.h"

void Mydemo::score_upload_push(std::string record) {
    score_queue.push(std::move(record));
    score_upload_next();
}

void Mydemo::score_upload_next() {
    if (process_score->state() != QProcess::NotRunning) return;
    const std::string* record = score_queue.next();
    if (!record) return;
    QStringList arguments;
    try {
        for (const std::string& a :
             evalclient::score_upload_arguments(base_server().toStdString(), username.toStdString(),
                                                *record, server_time_limit_seconds))
            arguments << QString::fromStdString(a);
    } catch (const std::exception& e) {
        score_upload_failed(e.what());
        return;
    }
    process_score->start(QStringLiteral("curl"), arguments);
}

void Mydemo::score_upload_finished(int exit_code, QProcess::ExitStatus status) {
    const QByteArray output = process_score->readAllStandardOutput();
    const QByteArray error = process_score->readAllStandardError();
    if (!score_queue.in_flight()) return;
    const evalclient::UploadOutcome outcome = evalclient::score_upload_outcome(
        status == QProcess::CrashExit, exit_code, output.toStdString(), error.toStdString());
    switch (outcome.end) {
        case evalclient::UploadEnd::sent:
            score_queue.sent();
            score_upload_failure_shown = false;
            break;
        case evalclient::UploadEnd::refused: {
            const std::string record = score_queue.records().front();
            score_queue.refused(outcome.why);
            common::report_error("score upload",
                                 evalclient::score_upload_refusal_text(record, outcome.why));
            if (!score_upload_closing) {
                station::show_notice(this, QString::fromUtf8(station::score_refused_title),
                                     QString::fromStdString(evalclient::score_refusal_notice_text(
                                         score_queue.set_aside())));
            }
            break;
        }
        case evalclient::UploadEnd::failed:
            score_upload_failed(outcome.why);
            return;
    }
    score_upload_next();
}

void Mydemo::score_upload_start_failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !score_queue.in_flight()) return;
    score_upload_failed(
        evalclient::score_upload_start_failure(process_score->errorString().toStdString()));
}

void Mydemo::score_upload_failed(const std::string& why) {
    const std::string record = score_queue.records().front();
    score_queue.failed();
    const std::string text = evalclient::score_upload_failure_text(record, why, score_queue.size());
    common::report_error("score upload", text);
    if (!score_upload_failure_shown) {
        score_upload_failure_shown = true;
        station::show_notice(this, QString::fromUtf8(station::score_upload_failed_title),
                             QString::fromStdString(evalclient::score_upload_notice_text(text)));
    }
    score_upload_next();  // at once when a record came meanwhile
}

void Mydemo::score_upload_close() {
    score_upload_closing = true;  // the window goes: standard error only
    score_upload_failure_shown = true;
    score_queue.release();
    score_upload_next();
    const QDeadlineTimer deadline(score_close_wait_ms);
    while (process_score->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process_score->waitForFinished(static_cast<int>(deadline.remainingTime()));
    }
    if (process_score->state() != QProcess::NotRunning) {
        process_score->disconnect(this);
        process_score->kill();
        process_score->waitForFinished(1000);
    }
    for (const std::string& record : score_queue.records()) {
        common::report_error("score upload", evalclient::score_upload_unsent_text(record));
    }
}
