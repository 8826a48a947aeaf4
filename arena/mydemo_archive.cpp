// The contestant's program archive on the evaluation server: status, upload, download.
#include "mydemo.h"

#include <QFile>

#include <stdexcept>

#include "archive_choosers.h"
#include "common/guard.h"
#include "evalclient/archive_calls.h"
#include "evalclient/archive_file.h"
#include "evalclient/archive_texts.h"
#include "user_dialogs.h"

namespace {
// A reply that did not arrive whole ends the handler; the message goes to standard error.
evalclient::Reply arrived(evalclient::Reply reply, const char* call) {
    // The message carries the call's name, for example "archive upload: " followed by the reply's
    // error text.
    if (!reply.transferred) throw std::runtime_error(std::string(call) + ": " + reply.error);
    return reply;
}
}  // namespace

void Mydemo::control_widget() {
    common::guard("control_widget", [&] {
        // base_server throws when no address is set, before any request is sent.
        const evalclient::Reply reply =
            arrived(evalclient::archive_status(base_server().toStdString(), username.toStdString(),
                                               evalclient::call_options_from_environment()),
                    "archive status");
        const QString text = QString::fromStdString(evalclient::status_reply_text(reply.body));
        widget_upload->setWindowTitle(QString::fromUtf8(evalclient::archive_dialog_title));
        widget_upload->plainTextEdit->setPlainText(text);
        // The text is read-only, so the reply shown cannot be edited in the dialog.
        widget_upload->plainTextEdit->setReadOnly(true);
        widget_upload->show();
    });
}

void Mydemo::control_widget_upload() {
    common::guard("control_widget_upload", [&] {
        const QString path = station::choose_archive_to_upload();
        // A rejected file brings up the information box and sends no request.
        if (!evalclient::archive_file_accepted(path.toStdString())) {
            station::show_information(nullptr, QString::fromUtf8(evalclient::wrong_name_title),
                                      QString::fromUtf8(evalclient::wrong_name_text));
            return;
        }
        const evalclient::Reply reply =
            arrived(evalclient::archive_upload(base_server().toStdString(), username.toStdString(),
                                               QFile::encodeName(path).toStdString(),
                                               evalclient::call_options_from_environment()),
                    "archive upload");
        widget_upload->plainTextEdit->setPlainText(
            QString::fromStdString(evalclient::upload_reply_text(reply.body)));
    });
}

void Mydemo::control_widget_download() {
    common::guard("control_widget_download", [&] {
        const evalclient::Reply reply = arrived(
            evalclient::archive_download(base_server().toStdString(), username.toStdString(),
                                         evalclient::call_options_from_environment()),
            "archive download");
        // When the server reports no archive, only a note is shown and no save dialog opens.
        if (evalclient::download_says_none(reply.body)) {
            widget_upload->plainTextEdit->setPlainText(
                QString::fromUtf8(evalclient::archive_none_text));
            return;
        }
        const QString path = station::choose_archive_to_save();
        // A cancelled chooser returns early, and the downloaded body is dropped without being
        // written.
        if (path.isEmpty()) return;
        // If save_archive throws, the done text is never shown.
        evalclient::save_archive(QFile::encodeName(path).toStdString(), reply.body);
        widget_upload->plainTextEdit->setPlainText(
            QString::fromUtf8(evalclient::download_done_text));
    });
}
