#pragma once

// The contestant's program archive on the evaluation server: the three calls (status, upload,
// download), each refused while it runs, each run off the GUI thread within the time limit,
// its outcome handed to the window as a text to show.

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "contest_side/server_call.h"
#include "evalclient/archive_calls.h"

namespace station {

class ProgramArchive {
public:
    enum class Call { status, upload, download };
    using Work = std::function<evalclient::Reply(const std::string& base, const std::string& user,
                                                 const evalclient::CallOptions&)>;
    // The text to show for a reply that is read by its body; a null text keeps the text.
    using Read = std::function<QString(const evalclient::Reply&)>;

    // What the part asks of the window.
    struct Window {
        std::function<QString()> base_server;  // throws when config.ini has none
        QString user;
        std::function<int()> time_limit_seconds;
        // Shows a text in the upload and download dialog, opening it with `open_dialog`.
        std::function<void(const QString& text, bool open_dialog)> show;
        std::function<QString()> text;  // what the dialog shows now
    };

    explicit ProgramArchive(Window window);
    ~ProgramArchive();  // ends the calls that run and waits for their threads

    // True, said on standard error for `where`, while the call runs.
    bool busy(Call call, const char* where) const;
    // No call runs.
    bool idle() const;
    // Runs `work` for `where` unless the call runs; a failure and `read`'s text are shown.
    void run(Call call, const char* where, bool open_dialog, Work work, Read read);

private:
    // A call that ends without a text of its own (a cancelled save) leaves the dialog as it
    // was before the calls ran.
    void keep_text();

    Window window;
    std::array<std::unique_ptr<ServerCall>, 3> calls;
    QString settled;  // the dialog's text apart from the running calls' own
};

}  // namespace station
