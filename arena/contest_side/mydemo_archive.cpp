// The contestant's program archive on the evaluation server: status, upload, download, run by
// the archive part; their outcomes are shown in the dialog.
#include "window/mydemo.h"

#include <QFile>

#include "contest_side/archive_choosers.h"
#include "contest_side/program_archive.h"
#include "evalclient/archive_calls.h"
#include "evalclient/archive_file.h"
#include "evalclient/archive_texts.h"
#include "menus/form_texts.h"
#include "menus/user_dialogs.h"

// The title, read-only state and showing happen only when the dialog is to be opened; otherwise
// only the text is replaced.
void Mydemo::archive_show(const QString& text, bool open_dialog) {
    if (open_dialog)
        widget_upload->setWindowTitle(QString::fromUtf8(station::archive_dialog_title));
    widget_upload->plainTextEdit->setPlainText(text);
    if (open_dialog) {
        widget_upload->plainTextEdit->setReadOnly(true);
        widget_upload->show();
    }
}

// Each archive action hands program_archive a call kind, a name, a request built from the server
// base, the user and the options, and a function that turns the reply into the text to show.
void Mydemo::control_widget() {
    program_archive->run(
        station::ProgramArchive::Call::status, "control_widget", true,
        [](const std::string& base, const std::string& user, const evalclient::CallOptions& o) {
            return evalclient::archive_status(base, user, o);
        },
        [](const evalclient::Reply& reply) {
            return QString::fromStdString(evalclient::status_reply_text(reply.body));
        });
}

void Mydemo::control_widget_upload() {
    using Call = station::ProgramArchive::Call;
    // When program_archive reports busy for an upload, the click ends before any file dialog
    // opens.
    if (program_archive->busy(Call::upload, "control_widget_upload")) return;
    const QString path = station::choose_archive_to_upload();
    // The path, empty when the chooser was cancelled, goes to archive_file_accepted; a refused
    // path shows the wrong-name box and sends nothing.
    if (!evalclient::archive_file_accepted(path.toStdString())) {
        station::show_information(nullptr, QString::fromUtf8(station::wrong_name_title),
                                  QString::fromUtf8(station::wrong_name_text));
        return;
    }
    program_archive->run(
        Call::upload, "control_widget_upload", false,
        [file = QFile::encodeName(path).toStdString()](
            const std::string& base, const std::string& user, const evalclient::CallOptions& o) {
            return evalclient::archive_upload(base, user, file, o);
        },
        [](const evalclient::Reply& reply) {
            return QString::fromStdString(evalclient::upload_reply_text(reply.body));
        });
}

void Mydemo::control_widget_download() {
    program_archive->run(
        station::ProgramArchive::Call::download, "control_widget_download", false,
        [](const std::string& base, const std::string& user, const evalclient::CallOptions& o) {
            return evalclient::archive_download(base, user, o);
        },
        [](const evalclient::Reply& reply) {
            // Asking for a save path only after the reply arrives means that a reply saying there
            // is no archive never opens a dialog.
            if (evalclient::download_says_none(reply.body))
                return QString::fromUtf8(evalclient::archive_none_text);
            const QString path = station::choose_archive_to_save();
            if (path.isEmpty()) return QString();  // cancelled: the text stays
            evalclient::save_archive(QFile::encodeName(path).toStdString(), reply.body);
            return QString::fromUtf8(evalclient::download_done_text);
        });
}
