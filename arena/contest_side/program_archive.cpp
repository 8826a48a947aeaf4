/*
 * Runs calls to the evaluation server, one ServerCall for each kind of Call, and shows what they
 * bring in the window given as Window. run refuses a kind whose call still runs, reads the server
 * address and time limit, and starts the work through that kind's ServerCall. On the reply it
 * shows either a problem text or the text that read returns. While a call runs, the window shows
 * the calling text, and settled keeps the last real text so that keep_text can bring it back once
 * no call runs.
 */
#include "contest_side/program_archive.h"

#include <stdexcept>
#include <utility>

#include "common/guard.h"
#include "evalclient/archive_texts.h"
#include "evalclient/score_upload.h"

namespace station {

ProgramArchive::ProgramArchive(Window w) : window(std::move(w)) {
    // Every slot gets its own ServerCall; busy and idle use the slots without checking for null.
    for (auto& c : calls) c = std::make_unique<ServerCall>();
}

ProgramArchive::~ProgramArchive() = default;

bool ProgramArchive::busy(Call call, const char* where) const {
    // calls.at throws std::out_of_range for a Call outside the array instead of reading past it.
    if (!calls.at(static_cast<std::size_t>(call))->running()) return false;
    common::report_error(where, "ignored: the previous call still waits for the evaluation server");
    return true;
}

bool ProgramArchive::idle() const {
    for (const auto& c : calls)
        if (c->running()) return false;
    return true;
}

void ProgramArchive::run(Call call, const char* where, bool open_dialog, Work work, Read read) {
    if (busy(call, where)) return;
    const auto show_problem = [this, where, open_dialog](const std::string& problem) {
        common::report_error(where, problem);
        // settled takes the problem, so a later keep_text shows it again instead of the calling
        // text.
        settled = QString::fromStdString(problem);
        window.show(settled, open_dialog);
    };
    std::string base;
    try {
        base = window.base_server().toStdString();
    } catch (const std::exception&) {
        show_problem("config.ini 中没有评测服务器地址（base_server）。" +
                     evalclient::address_advice(0, {}));
        return;
    }
    evalclient::CallOptions options = evalclient::call_options_from_environment();
    options.total_timeout_seconds = window.time_limit_seconds();
    const bool started =
        calls.at(static_cast<std::size_t>(call))
            ->start([base, user = window.user.toStdString(), work = std::move(work)](
                        const evalclient::CallOptions& o) { return work(base, user, o); },
                    options,
                    [this, show_problem, open_dialog,
                     read = std::move(read)](const evalclient::Reply& reply) {
                        const std::string problem = evalclient::call_problem_text(reply);
                        if (!problem.empty()) return show_problem(problem);
                        try {
                            const QString text = read(reply);
                            // A null QString from read means no new text; the last settled text
                            // returns only when every call is idle.
                            if (text.isNull()) return keep_text();
                            settled = text;
                            window.show(text, open_dialog);
                        } catch (const std::exception& e) {
                            show_problem(e.what());
                        }
                    });
    if (!started) return;
    // The dialog's text says that the call runs, not what the last one brought; it is not
    // opened for it.
    const QString calling = QString::fromUtf8(evalclient::archive_calling_text);
    const QString now = window.text();
    // The calling text is never stored as settled: when a second call starts while the first one's
    // text still shows, the earlier real text is the one that is kept.
    if (now != calling) settled = now;
    window.show(calling, false);
}

void ProgramArchive::keep_text() {
    if (idle()) window.show(settled, false);
}

}  // namespace station
