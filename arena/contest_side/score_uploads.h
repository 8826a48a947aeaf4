#pragma once

// The score records on their way: each is appended to score.txt, then queued for the
// evaluation server and sent by curl, one at a time and in order, each within its time limit.
// A record that failed for a reason that may pass, or because the address, route or login is
// wrong, stays at the head; the records that wait are tried again on a timer, after a reload
// and with the next record. While records wait, the window's title shows how many and the
// latest reason; the notice opens once for each new reason and keeps the count while open;
// it says so again, as good news, when they have gone. A record that the server refused for good is
// set aside and said with its run; the next one goes at once, as it does past a record that
// cannot be sent as it is. Each record is in the outbox (an append-only log) before score.txt
// gets it, and what became of it is noted there; the next start writes to score.txt what it
// lacks, sends the rest first and then says what became of them; a record whose going cannot
// be noted is not sent. Where another station uses the outbox, this one keeps a file of its
// own. A record that score.txt could not take waits for the next save, unchanged. A record
// that a file lacks (the outbox refused it, or score.txt) is tried there again, the outbox
// first, at every later save, every send and the close, until both hold it; each notice says
// where a record truly is. The notices are not modal. The curl process ends with the station.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "evalclient/score_outbox.h"
#include "evalclient/score_queue.h"
#include "evalclient/score_upload.h"
#include "menus/user_dialogs.h"

class QWidget;

namespace station {

class ScoreUploads : public QObject {
    Q_OBJECT

public:
    struct Setup {
        QWidget* parent = nullptr;             // of the notices
        std::function<QString()> base_server;  // read at every upload; throws when unset
        std::function<int()> time_limit_seconds;
        std::string score_file = "score.txt";
        std::string outbox_file;  // empty: evalclient::score_outbox_file
    };
    explicit ScoreUploads(Setup setup);
    ~ScoreUploads() override;
    ScoreUploads(const ScoreUploads&) = delete;
    ScoreUploads& operator=(const ScoreUploads&) = delete;

    // Loads the records that an earlier run left and sends them first.
    void start();

    // Puts every record that the outbox lacks, and `record` (when given), into the outbox, then
    // writes the records that score.txt could not take yet, oldest first, and it, each to
    // score.txt and then into the queue under `username`. A failure of score.txt is said in a
    // notice and thrown; the record that failed and those after it wait for the next save,
    // unchanged. One of the outbox alone is said once score.txt has them.
    void save(std::optional<std::string> record, const std::string& username);
    // The records that score.txt could not take, oldest first.
    std::vector<std::string> unsaved() const;

    void retry();  // the records that wait go again now (timer, reload)

    // Tries both files again, quietly, for every record that one lacks (the outbox first);
    // returns the records then in neither, oldest first, and says why in `problems` (each
    // file's failure with its advice).
    std::vector<evalclient::ScoreEntry> file_again(std::string& problems);
    // Where records go that the outbox has not taken (this station's file, or the outbox).
    std::string outbox_name() const;

    // At the window's close: the records that a file lacks go there once more, and those of
    // them that score.txt could not take to the queue; then a wait of at most the close wait for
    // what is still to send, and what is left is kept for the next start. No notice opens from then
    // on.
    void close();

    // While records wait after a failure: how many, for the window's title; how many and the
    // latest reason in Chinese, for a line in the window; curl's own words for that reason.
    // Empty when none waits. waiting_changed() says when they change.
    QString waiting_text() const;
    QString waiting_reason() const;
    QString waiting_detail() const;

    QProcess& process() { return *process_; }  // runs curl
    const evalclient::ScoreQueue& queue() const { return queue_; }

    // Knobs (tests): the retry interval and the close's wait.
    int retry_ms() const { return retry_ms_; }
    void set_retry_ms(int ms) { retry_ms_ = ms; }
    int close_wait_ms() const { return close_wait_ms_; }
    void set_close_wait_ms(int ms) { close_wait_ms_ = ms; }

signals:
    void waiting_changed();

private:
    // The records of a file found at the start (`own`: where this station keeps its own).
    void take_in(evalclient::ScoreOutbox& box, evalclient::ScoreOutbox::Opened& opened,
                 const std::string& own);
    // Writes a record of an earlier run to score.txt unless it is there (more often than the
    // `others` copies of other records' past `score_size`); false when it fails.
    bool to_score_file(evalclient::ScoreEntry& entry, std::uint64_t score_size, std::size_t others);
    bool make_own();  // a file of this station's own to write to
    // Into the outbox, before score.txt; false when it failed (outbox_problem_ says why).
    bool journal(evalclient::ScoreEntry& entry);
    void journal_again();  // every record that the outbox lacks, oldest first
    // journal_again(), then the records that score.txt lacks into it, oldest first, each then
    // to the queue; the failure of score.txt, when it refused one.
    std::optional<std::string> store();
    bool to_store() const;  // a record lacks a file
    evalclient::RecordPlace place_of(const evalclient::ScoreEntry& entry) const;
    void say_outbox_state();  // records in score.txt alone: said once until a write succeeds
    void next();              // store(), quietly, then send()
    void send();
    void finished(int exit_code, QProcess::ExitStatus status);
    void start_failed(QProcess::ProcessError error);
    // The head did not go (`outcome`, to `address`): it stays queued.
    void failed(evalclient::UploadOutcome outcome, std::string address);
    // The record in flight leaves the queue unsent (`by_server`: refused for good), kept in
    // the first place that takes it: score.txt, the outbox, standard error.
    void set_aside(const std::string& why, bool by_server);
    void left(bool sent);  // the head left the queue: the earlier run's records are counted
    void went();           // a record left the queue: the notices follow
    void count_follows();  // the open failure notice and the window's title say what waits
    // True the first time that `trouble`'s reason comes while records wait: its notice opens
    // again then, once.
    bool new_reason(const evalclient::ScoreTrouble& trouble);
    void trouble_over();  // nothing waits any more
    // Notes `what` of `entry` in its outbox; false when it is not noted.
    bool note(const evalclient::ScoreEntry& entry, evalclient::OutboxNote what);
    // A write of the outbox failed (`why`, for the cause `err`): to standard error, and in a
    // notice (`now`) once until a write succeeds.
    void outbox_failed(const std::string& why, int err, bool now);
    void show(const char* title, const std::string& text, NoticeIcon icon = NoticeIcon::warning);

    Setup setup_;
    std::unique_ptr<QProcess> process_;
    evalclient::ScoreQueue queue_;
    // The outbox first, then the files that stations kept for themselves; `writer_` is where
    // new records go (nullptr: nowhere).
    std::vector<std::unique_ptr<evalclient::ScoreOutbox>> outboxes_;
    evalclient::ScoreOutbox* writer_ = nullptr;
    std::vector<evalclient::ScoreEntry> unsaved_;  // not in score.txt yet, oldest first
    std::uint64_t score_end_ = 0;                  // score.txt's size before the start wrote to it
    // The failure shown in the window, until no record waits any more, and how many were
    // sent and refused since.
    std::optional<evalclient::ScoreTrouble> trouble_;
    std::size_t sent_since_trouble_ = 0, refused_since_trouble_ = 0;
    std::vector<evalclient::ScoreTrouble> reasons_seen_;  // since records wait
    std::string address_;                                 // where the record in flight goes
    QTimer retry_timer_;                                  // tries the waiting records again
    int retry_ms_ = 60000;
    std::string outbox_problem_;         // why the last write of the outbox failed
    int outbox_err_ = 0;                 // its cause
    std::string score_problem_;          // why score.txt refused the last record, with the advice
    bool outbox_failure_shown_ = false;  // until a write succeeds again
    int close_wait_ms_ = 5000;
    bool closing_ = false;  // the window goes: no more notices
    // The records that an earlier run left, at the head of the queue: how many still wait,
    // who those that went were made by, and how many were set aside.
    std::size_t leftovers_waiting_ = 0, leftovers_set_aside_ = 0;
    std::vector<std::pair<std::string, std::size_t>> leftovers_sent_;
    bool leftovers_done_ = false;  // all gone: said with the next notice
};

}  // namespace station
