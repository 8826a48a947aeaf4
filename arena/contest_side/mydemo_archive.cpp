// The contestant's program archive on the evaluation server: status, upload, download. Each
// call runs off the GUI thread within its time limits; its outcome is shown in the dialog.
#include "window/mydemo.h"

#include <QFile>

#include <stdexcept>

#include "common/guard.h"
#include "contest_side/archive_choosers.h"
#include "evalclient/archive_calls.h"
#include "evalclient/archive_file.h"
#include "evalclient/archive_texts.h"
#include "evalclient/score_upload.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"

void Mydemo::archive_show(const QString& text, bool open_dialog) {
    if (open_dialog)
        widget_upload->setWindowTitle(QString::fromUtf8(station::archive_dialog_title));
    widget_upload->plainTextEdit->setPlainText(text);
    if (open_dialog) {
        widget_upload->plainTextEdit->setReadOnly(true);
        widget_upload->show();
    }
}

bool Mydemo::archive_busy(const station::ServerCall& call, const char* where) const {
    if (!call.running()) return false;
    common::report_error(where, "ignored: the previous call still waits for the evaluation server");
    return true;
}

void Mydemo::archive_call(station::ServerCall& call, const char* where, bool open_dialog,
                          const ArchiveWork& work, const ArchiveRead& read) {
    if (archive_busy(call, where)) return;
    const auto show_problem = [this, where, open_dialog](const std::string& problem) {
        common::report_error(where, problem);
        archive_show(QString::fromStdString(problem), open_dialog);
    };
    std::string base;
    try {
        base = base_server().toStdString();
    } catch (const std::exception&) {
        show_problem("config.ini 中没有评测服务器地址（base_server）。" +
                     evalclient::address_advice(0, {}));
        return;
    }
    evalclient::CallOptions options = evalclient::call_options_from_environment();
    options.total_timeout_seconds = server_time_limit_seconds;
    call.start([base, user = username.toStdString(),
                work](const evalclient::CallOptions& o) { return work(base, user, o); },
               options,
               [this, show_problem, open_dialog, read](const evalclient::Reply& reply) {
                   const std::string problem = evalclient::call_problem_text(reply);
                   if (!problem.empty()) return show_problem(problem);
                   try {
                       const QString text = read(reply);
                       if (!text.isNull()) archive_show(text, open_dialog);
                   } catch (const std::exception& e) {
                       show_problem(e.what());
                   }
               });
}

void Mydemo::control_widget() {
    archive_call(
        *archive_status_call, "control_widget", true,
        [](const std::string& base, const std::string& user, const evalclient::CallOptions& o) {
            return evalclient::archive_status(base, user, o);
        },
        [](const evalclient::Reply& reply) {
            return QString::fromStdString(evalclient::status_reply_text(reply.body));
        });
}

void Mydemo::control_widget_upload() {
    if (archive_busy(*archive_upload_call, "control_widget_upload")) return;
    const QString path = station::choose_archive_to_upload();
    if (!evalclient::archive_file_accepted(path.toStdString())) {
        station::show_information(nullptr, QString::fromUtf8(station::wrong_name_title),
                                  QString::fromUtf8(station::wrong_name_text));
        return;
    }
    archive_call(
        *archive_upload_call, "control_widget_upload", false,
        [file = QFile::encodeName(path).toStdString()](
            const std::string& base, const std::string& user, const evalclient::CallOptions& o) {
            return evalclient::archive_upload(base, user, file, o);
        },
        [](const evalclient::Reply& reply) {
            return QString::fromStdString(evalclient::upload_reply_text(reply.body));
        });
}

void Mydemo::control_widget_download() {
    archive_call(
        *archive_download_call, "control_widget_download", false,
        [](const std::string& base, const std::string& user, const evalclient::CallOptions& o) {
            return evalclient::archive_download(base, user, o);
        },
        [](const evalclient::Reply& reply) {
            if (evalclient::download_says_none(reply.body))
                return QString::fromUtf8(evalclient::archive_none_text);
            const QString path = station::choose_archive_to_save();
            if (path.isEmpty()) return QString();  // cancelled: the text stays
            evalclient::save_archive(QFile::encodeName(path).toStdString(), reply.body);
            return QString::fromUtf8(evalclient::download_done_text);
        });
}
