// The score uploads without a window: score.txt, the queue, curl, the outbox and the notices'
// texts, against a stand-in evaluation server.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>

#include "../../support/small_disk.h"
#include "contest_side/score_uploads.h"
#include "evalclient/score_outbox.h"
#include "menus/user_dialogs.h"
#include "scripted_server.h"
#include "server_process.h"
#include "station_fixture.h"

namespace {

using Kind = evaltest::ScriptedServer::Kind;

struct Notice {
    QString title, text;
};

// A part with its files in a fresh folder (or in `in`), its notices caught, aimed at `base`.
struct Uploads {
    QTemporaryDir dir;
    std::string folder;
    std::vector<Notice> notices;
    std::string base;
    int time_limit = 30;
    std::unique_ptr<station::ScoreUploads> part;

    explicit Uploads(std::string base_server, std::string in = {})
        : folder(std::move(in)), base(std::move(base_server)) {
        station::set_notice_box(
            [this](QWidget*, const QString& title, const QString& text, station::NoticeIcon) {
                notices.push_back({title, text});
            });
        make();
    }
    ~Uploads() {
        part.reset();
        station::set_notice_box(nullptr);
    }
    void make() {
        part.reset();
        station::ScoreUploads::Setup setup;
        setup.base_server = [this] { return QString::fromStdString(base); };
        setup.time_limit_seconds = [this] { return time_limit; };
        setup.score_file = path("score.txt");
        setup.outbox_file = path("score_unsent.txt");
        part = std::make_unique<station::ScoreUploads>(std::move(setup));
        part->start();
    }
    std::string path(const char* name) const {
        return folder.empty() ? dir.filePath(name).toStdString() : folder + "/" + name;
    }
    QStringList titles() const {
        QStringList all;
        for (const Notice& n : notices) all << n.title;
        return all;
    }
    bool settled() const {
        return QTest::qWaitFor(
            [&] {
                return !part->queue().in_flight() &&
                       part->process().state() == QProcess::NotRunning;
            },
            30000);
    }
};

std::string record(int n) {
    return "Thu Dec 17 05:15:30 2026  Id:" + std::to_string(n) + "\nTouch       :0\n";
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string read_if_there(const std::string& path) {
    return QFile::exists(QString::fromStdString(path)) ? evaltest::read_file(path) : std::string();
}

// Whether no record waits in the outbox at `path`: none there, or only its first line.
bool nothing_waits(const std::string& path) {
    const std::string text = read_if_there(path);
    return text.empty() || text == "score records not yet sent, format 3\n";
}

// The probe's run in `folder` (score_save_probe.cpp) with the file step library loaded, and
// `env` for it; whether a kill ended it, and its output.
struct ProbeRun {
    bool killed = false;
    QString out, err;
};
ProbeRun run_probe(const QString& folder, const std::string& base, const QString& tag, int records,
                   const QProcessEnvironment& more) {
    const QString bin = qEnvironmentVariable("ARENA_BIN_DIR");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", bin + "/libfile_step_shim.so");
    env.insert("SHIM_DIR", folder);
    for (const QString& key : more.keys()) env.insert(key, more.value(key));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(bin + "/score_save_probe",
            {folder, QString::fromStdString(base), tag, QString::number(records)});
    ProbeRun run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
        run.err = "did not end\n";
    }
    run.killed = p.exitStatus() == QProcess::CrashExit;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err += QString::fromUtf8(p.readAllStandardError());
    return run;
}

std::string field(const std::string& body, const std::string& name) {
    const std::size_t at = body.find(name + "=");
    if (at == std::string::npos) return {};
    const std::size_t end = body.find('&', at);
    return QUrl::fromPercentEncoding(
               QByteArray::fromStdString(
                   body.substr(at + name.size() + 1, end - at - name.size() - 1))
                   .replace('+', ' '))
        .toStdString();
}

}  // namespace

class ScoreUploadsTest : public QObject {
    Q_OBJECT

private slots:
    void records_go_in_order_once_each();
    void open_notice_count_follows_a_push_in_flight();
    void close_keeps_what_is_left_for_the_next_start();
    void an_outbox_that_cannot_be_changed_is_not_sent_from();
    void damaged_records_are_read_whole_or_set_aside();
    void a_refused_record_that_score_txt_lacks_is_kept();
    void nothing_writable_at_the_close();
    void https_against_plain_http_is_said();
    void a_big_outbox_is_sent_from_where_it_is();
    void an_outbox_made_immutable_meanwhile_sends_no_more();
    void a_kill_at_any_step_of_a_save_loses_no_upload_data();
    void a_kill_at_any_step_of_a_save_loses_no_upload();
    void a_kill_at_any_step_of_a_start_sends_no_record_twice_but_one_in_flight();
    void every_outbox_entry_is_flushed_before_the_next_step();
    void two_stations_in_one_folder_send_each_record_once();
    void two_identical_records_are_both_sent_and_noted();
    void a_record_that_score_txt_refused_outlives_a_kill();
    void a_full_disk_loses_no_record_once_it_has_room();
    void a_record_in_score_txt_alone_goes_into_the_outbox_at_the_next_send();
    void a_read_only_disk_gets_the_remount_advice();
    void a_linked_outbox_is_set_aside_and_said();
    void identical_records_that_score_txt_lacks_are_written_once_each();
};

void ScoreUploadsTest::records_go_in_order_once_each() {
    evaltest::ScriptedServer server({Kind::reply, 200, "1", 300});
    Uploads u(server.base());
    for (int n : {1, 2, 3}) u.part->save(record(n), n == 2 ? "bob" : "alice");
    QCOMPARE(u.part->queue().size(), std::size_t(3));
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    const std::vector<std::string> bodies = server.accepted_bodies();
    QCOMPARE(bodies.size(), std::size_t(3));
    for (int n : {1, 2, 3}) {
        QCOMPARE(field(bodies[n - 1], "score"), record(n));
        QCOMPARE(field(bodies[n - 1], "username"), std::string(n == 2 ? "bob" : "alice"));
    }
    QCOMPARE(evaltest::read_file(u.path("score.txt")), record(1) + record(2) + record(3));
    QVERIFY(nothing_waits(u.path("score_unsent.txt")));
    QVERIFY(u.notices.empty());
}

// The failure notice is open; a record pushed while the first is in flight again to a silent
// server is counted in it at once, not when the first fails once more.
void ScoreUploadsTest::open_notice_count_follows_a_push_in_flight() {
    evaltest::ScriptedServer server({Kind::silent});
    Uploads u(server.base());
    u.time_limit = 2;
    u.part->save(record(1), "alice");
    QVERIFY(u.settled());
    QVERIFY(u.part->queue().waiting());
    QCOMPARE(u.notices.size(), std::size_t(1));
    QCOMPARE(u.notices[0].title, QString("成绩上传失败"));
    QVERIFY2(u.notices[0].text.contains("现有 1 条"), qPrintable(u.notices[0].text));

    u.time_limit = 30;  // the next try stays in flight while the test looks
    u.part->retry();
    QVERIFY(u.part->queue().in_flight());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), std::size_t(2), 10000);
    u.part->save(record(2), "alice");
    QVERIFY(u.part->queue().in_flight());  // the first has not failed again
    QCOMPARE(u.notices.back().title, QString("成绩上传失败"));
    QVERIFY2(u.notices.back().text.contains("现有 2 条"), qPrintable(u.notices.back().text));
    u.time_limit = 1;  // the try that the kill brings at once ends soon
    u.part->process().kill();
    QVERIFY(u.settled());
}

void ScoreUploadsTest::close_keeps_what_is_left_for_the_next_start() {
    evaltest::ScriptedServer server({Kind::silent});
    Uploads u(server.base());
    u.part->set_close_wait_ms(500);
    u.part->save(record(1), "alice");
    u.part->save(record(2), "bob");
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), std::size_t(1), 10000);
    u.part->close();
    QCOMPARE(u.part->process().state(), QProcess::NotRunning);
    QCOMPARE(u.part->queue().size(), std::size_t(2));

    server.set_answer({});
    u.make();  // the next start sends them first, each under its own user
    QVERIFY(QTest::qWaitFor([&] { return server.accepted_bodies().size() == 2; }, 30000));
    QVERIFY(u.settled());
    QCOMPARE(field(server.accepted_bodies()[0], "score"), record(1));
    QCOMPARE(field(server.accepted_bodies()[1], "username"), std::string("bob"));
    QVERIFY(u.part->queue().empty());
}

// Where the station cannot note that a record went, it does not send it: over two starts the
// server gets none of the file's records, and the window names the file and the cause.
void ScoreUploadsTest::an_outbox_that_cannot_be_changed_is_not_sent_from() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    u.part.reset();
    const std::string outbox = u.path("score_unsent.txt");
    const std::string text = evalclient::encode_score_outbox({{{record(7), "alice"}}});
    evaltest::write_file(outbox, text);
    if (std::system(("chattr +i '" + outbox + "' 2>/dev/null").c_str()) != 0)
        QSKIP("this file system has no immutable files (chattr +i)");
    for (int start = 0; start < 2; ++start) {
        u.notices.clear();
        u.make();
        QCOMPARE(u.notices.size(), std::size_t(1));
        QCOMPARE(u.notices[0].title, QString("未上传成绩记录文件"));
        for (const QString& part : {QString::fromStdString(outbox), QString("不可改属性"),
                                    QString("其中的 1 条记录本次不上传")})
            QVERIFY2(u.notices[0].text.contains(part), qPrintable(u.notices[0].text));
        QVERIFY(u.part->queue().empty());
    }
    u.part->save(record(8), "alice");  // a new record goes, from memory
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    std::system(("chattr -i '" + outbox + "'").c_str());
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(field(server.accepted_bodies()[0], "score"), record(8));
    QCOMPARE(evaltest::read_file(outbox), text);
}

// An outbox with a record whose user name holds a NUL: that one is set aside and said, never
// sent cut; the others go.
void ScoreUploadsTest::damaged_records_are_read_whole_or_set_aside() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    u.part.reset();
    evaltest::write_file(
        u.path("score_unsent.txt"),
        evalclient::encode_score_outbox({{{record(1), "alice"}},
                                         {{record(2), std::string("bob\0evil", 8)}},
                                         {{record(3), "carol"}},
                                         {{record(4), "alice"}}}));
    u.make();
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    QVERIFY(u.settled());
    const std::vector<std::string> bodies = server.accepted_bodies();
    QCOMPARE(bodies.size(), std::size_t(3));
    QCOMPARE(field(bodies[0], "score"), record(1));
    QCOMPARE(field(bodies[1], "username"), std::string("carol"));
    QCOMPARE(field(bodies[2], "score"), record(4));
    for (const std::string& b : bodies) QVERIFY(b.find("bob") == std::string::npos);
    QCOMPARE(u.notices.size(), std::size_t(2));
    QCOMPARE(u.notices[0].title, QString("成绩记录无法按原样上传"));
    QVERIFY2(u.notices[0].text.contains("bob\\x00evil") && u.notices[0].text.contains("Id:2"),
             qPrintable(u.notices[0].text));
    QCOMPARE(u.notices[1].title, QString("成绩已补传"));
    QVERIFY2(u.notices[1].text.contains("3 条已补传到") &&
                 u.notices[1].text.contains("用户“alice” 2 条") &&
                 u.notices[1].text.contains("1 条被搁置"),
             qPrintable(u.notices[1].text));
    QVERIFY(nothing_waits(u.path("score_unsent.txt")));
}

// A record that score.txt could not take and the server refused is kept, every byte, where
// the station says; the next start writes it to score.txt.
void ScoreUploadsTest::a_refused_record_that_score_txt_lacks_is_kept() {
    evaltest::ScriptedServer server({Kind::reply, 400, "run 5 is not registered\n"});
    Uploads u(server.base());
    QVERIFY(QDir().mkdir(QString::fromStdString(u.path("score.txt"))));
    bool threw = false;
    try {
        u.part->save(record(5), "alice");
    } catch (const std::exception& e) {
        threw = QString::fromUtf8(e.what()).startsWith("无法写入成绩文件");
    }
    QVERIFY(threw);
    QVERIFY(!u.notices.empty());
    QCOMPARE(u.notices.back().title, QString("成绩保存失败"));
    StderrCapture err;
    u.part->close();
    QVERIFY2(err.text().contains("score.txt 无法写入，记录保存在 " +
                                 QString::fromStdString(u.path("score_unsent.txt")) + " 中"),
             qPrintable(err.text()));
    const evalclient::OutboxContent kept =
        evalclient::decode_score_outbox(read_if_there(u.path("score_unsent.txt")));
    QCOMPARE(kept.records.size(), std::size_t(1));
    QCOMPARE(kept.records[0].entry.record, record(5));
    QCOMPARE(kept.records[0].state, evalclient::OutboxState::gone);
    QVERIFY(!kept.records[0].in_score_file);

    QVERIFY(QDir().rmdir(QString::fromStdString(u.path("score.txt"))));
    u.make();  // not sent again: written to score.txt
    QCOMPARE(read_if_there(u.path("score.txt")), record(5));
    QVERIFY(nothing_waits(u.path("score_unsent.txt")));
    QCOMPARE(server.requests().size(), std::size_t(1));
}

// Neither score.txt nor the outbox takes a record at the close: its whole text goes to
// standard error, and what is said of it is true.
void ScoreUploadsTest::nothing_writable_at_the_close() {
    evaltest::ScriptedServer server({Kind::silent});
    Uploads u(server.base());
    u.part.reset();
    QVERIFY(QDir().mkdir(QString::fromStdString(u.path("score.txt"))));
    QVERIFY(QDir().mkdir(QString::fromStdString(u.path("score_unsent.txt"))));
    u.make();  // the folder in the outbox's place is moved aside...
    QVERIFY(QDir().mkdir(QString::fromStdString(u.path("score_unsent.txt"))));  // ...and back
    u.part->set_close_wait_ms(300);
    const std::string made = record(6) + "AllScores   :[1.0]\n~~~~~~~~~~~end~~~~~~~~~~~\n";
    try {
        u.part->save(made, "alice");
    } catch (const std::exception&) {
    }
    StderrCapture err;
    u.part->close();
    const QString text = err.text();
    for (const QString& part :
         {QString("1 条既没有写入 score.txt，也没有写入"), QString("用户名“alice”的成绩记录全文"),
          QString::fromStdString(made)})
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- " + part));
    QVERIFY2(!text.contains("已保存在"), qPrintable(text));
}

void ScoreUploadsTest::https_against_plain_http_is_said() {
    evaltest::TempDir data;
    evaltest::ServerProcess server(data.path());  // plain HTTP
    Uploads u("https://" + server.base().substr(std::string("http://").size()));
    u.part->save(record(1), "alice");
    QVERIFY(u.settled());
    QCOMPARE(u.notices.back().title, QString("成绩上传失败"));
    QVERIFY2(u.notices.back().text.contains("以普通 HTTP（不加密）应答") &&
                 u.notices.back().text.contains("https:// 改为 http://") &&
                 !u.notices.back().text.contains("确认评测服务器正在运行"),
             qPrintable(u.notices.back().text));
}

// An outbox of 100000 records: each record sent adds a note of a few bytes to the same file,
// and the close names a count and the first few, not every record.
void ScoreUploadsTest::a_big_outbox_is_sent_from_where_it_is() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    u.part.reset();
    std::vector<evalclient::OutboxRecord> many;
    for (int n = 0; n < 100000; ++n) many.push_back({{record(n), "alice"}});
    const std::string path = u.path("score_unsent.txt");
    evaltest::write_file(path, evalclient::encode_score_outbox(many));
    struct stat before {};
    QCOMPARE(::stat(path.c_str(), &before), 0);
    u.make();
    QCOMPARE(u.part->queue().size(), std::size_t(100000));
    QVERIFY(QTest::qWaitFor([&] { return server.accepted_bodies().size() >= 20; }, 60000));
    struct stat after {};
    QCOMPARE(::stat(path.c_str(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    u.part->set_close_wait_ms(2000);
    StderrCapture err;
    u.part->close();
    const std::size_t sent = server.accepted_bodies().size();
    const evalclient::OutboxContent now =
        evalclient::decode_score_outbox(evaltest::read_file(path));
    QCOMPARE(now.records.size(), std::size_t(100000));
    std::size_t done = 0;
    for (const auto& r : now.records)
        done += r.state == evalclient::OutboxState::gone && r.in_score_file;
    const std::size_t grown = evaltest::read_file(path).size() - std::size_t(before.st_size);
    QVERIFY2(grown <= 40 * done, qPrintable(QString("%1 %2").arg(grown).arg(done)));
    // The one that the close's wait cut off may have arrived unanswered: it stays to send.
    QVERIFY2(done == sent || done + 1 == sent, qPrintable(QString("%1 %2").arg(done).arg(sent)));
    QCOMPARE(field(server.accepted_bodies()[0], "score"), record(0));
    const QString text = err.text();
    QVERIFY2(text.contains(QString("%1 条已保存在").arg(100000 - done)), qPrintable(text));
    QVERIFY2(text.contains(QString("……另有 %1 条").arg(100000 - done - 5)), qPrintable(text));
    QVERIFY2(text.size() < 5000, qPrintable(QString::number(text.size())));
}

// The outbox becomes immutable while a record waits in it: that record is not sent again,
// and the window says why, naming the file.
void ScoreUploadsTest::an_outbox_made_immutable_meanwhile_sends_no_more() {
    evaltest::ScriptedServer server({Kind::reply, 503, "busy\n"});
    Uploads u(server.base());
    u.part->save(record(1), "alice");
    QVERIFY(u.settled());
    QVERIFY(u.part->queue().waiting());
    const std::string outbox = u.path("score_unsent.txt");
    if (std::system(("chattr +i '" + outbox + "' 2>/dev/null").c_str()) != 0)
        QSKIP("this file system has no immutable files (chattr +i)");
    server.set_answer({});
    u.part->retry();
    QVERIFY(u.settled());
    std::system(("chattr -i '" + outbox + "'").c_str());
    QCOMPARE(server.requests().size(), std::size_t(1));
    QVERIFY(u.part->queue().empty());
    const auto notice = std::find_if(u.notices.begin(), u.notices.end(), [](const Notice& n) {
        return n.title == "成绩记录无法按原样上传";
    });
    QVERIFY(notice != u.notices.end());
    QVERIFY2(notice->text.contains(QString::fromStdString(outbox)) &&
                 notice->text.contains("不可改属性") && notice->text.contains("score.txt"),
             qPrintable(notice->text));
}

// A save killed at each of its steps (the writes, flushes, renames and removals of its files,
// over two saves, with no server set so that nothing goes): the next start sends each record
// that score.txt holds once, writes to score.txt what it lacks, and doubles no line. Records
// of distinct bytes, and of the same bytes (保存 twice in one second).
void ScoreUploadsTest::a_kill_at_any_step_of_a_save_loses_no_upload_data() {
    QTest::addColumn<bool>("same");
    QTest::newRow("two records") << false;
    QTest::newRow("one record twice") << true;
}

void ScoreUploadsTest::a_kill_at_any_step_of_a_save_loses_no_upload() {
    QFETCH(bool, same);
    evaltest::ScriptedServer server;
    QStringList steps;
    {
        Uploads u(server.base());
        u.part.reset();
        QProcessEnvironment log;
        log.insert("SHIM_LOG", u.dir.filePath("steps.log"));
        QVERIFY(QDir().mkpath(u.dir.path() + "/box"));
        const ProbeRun whole = run_probe(u.dir.path() + "/box", "", "=", 2, log);
        QVERIFY2(whole.out.contains("DONE"), qPrintable(whole.err));
        QFile file(u.dir.filePath("steps.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        steps = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QVERIFY2(steps.size() >= 8, qPrintable(steps.join('\n')));
    // The first record's own write: the outbox's first (its first line goes with it).
    int first_record = 0;
    for (int i = 0; i < steps.size() && !first_record; ++i)
        if (steps[i].startsWith("write ") && steps[i].endsWith("/score_unsent.txt"))
            first_record = i + 1;
    QVERIFY(first_record > 0);
    for (int at = 1; at <= steps.size(); ++at) {
        Uploads u(server.base());
        u.part.reset();
        const QString tag = (same ? "=" : "") + QString::number(at);
        QProcessEnvironment kill;
        kill.insert("SHIM_KILL_AT", QString::number(at));
        const ProbeRun run = run_probe(u.dir.path(), "", tag, 2, kill);
        QVERIFY2(run.killed, qPrintable(QString("step %1: %2").arg(at).arg(run.err)));
        const std::string score_before = read_if_there(u.path("score.txt"));
        u.make();  // the next start
        QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
        QVERIFY(u.settled());
        const std::string score = read_if_there(u.path("score.txt"));
        std::string arrived;
        for (const std::string& body : server.accepted_bodies()) arrived += field(body, "score");
        const std::string id = "Id:" + tag.toStdString();
        std::size_t in_score[2], sent[2];
        for (int k = 0; k < 2; ++k) {
            const std::string line = id + (same ? "" : "-" + std::to_string(k + 1)) + "\n";
            in_score[k] = count_of(score, line);
            sent[k] = count_of(arrived, line);
        }
        const QString seen =
            QString(
                "killed before step %1 (%2): score.txt had %3 line(s), then "
                "%4; the server got %5")
                .arg(at)
                .arg(steps[at - 1].section('/', 0, 0) + steps[at - 1].section('/', -1))
                .arg(count_of(score_before, id))
                .arg(in_score[0] + (same ? 0 : in_score[1]))
                .arg(sent[0] + (same ? 0 : sent[1]));
        qInfo("%s", qPrintable(seen));
        if (same) {
            QVERIFY2(in_score[0] <= 2 && sent[0] == in_score[0], qPrintable(seen));
        } else {
            for (int k = 0; k < 2; ++k)
                QVERIFY2(in_score[k] <= 1 && sent[k] == in_score[k], qPrintable(seen));
            QVERIFY2(in_score[1] <= in_score[0], qPrintable(seen));
        }
        // What the press of 保存 began reaches the server: all but a record whose own first
        // write the kill cut off.
        if (at > first_record)
            QVERIFY2(in_score[0] == 1 || (same && in_score[0] == 2), qPrintable(seen));
        QVERIFY2(nothing_waits(u.path("score_unsent.txt")), qPrintable(seen));
    }
}

// A start killed at each step of sending the records of an outbox and cutting it back: the
// next start sends each waiting record, none that went before, and a second time only the
// one whose upload the kill cut off before its note.
void ScoreUploadsTest::a_kill_at_any_step_of_a_start_sends_no_record_twice_but_one_in_flight() {
    evaltest::ScriptedServer server;
    int steps = 0;
    for (int at = 1; at < 60; ++at) {
        Uploads u(server.base());
        u.part.reset();
        const std::string tag = "s" + std::to_string(at) + "-";
        const std::string rs[3] = {record(1) + tag, record(2) + tag, record(3) + tag};
        evaltest::write_file(u.path("score_unsent.txt"),
                             evalclient::encode_score_outbox(
                                 {{{rs[0], "alice"}, true, evalclient::OutboxState::gone},
                                  {{rs[1], "alice"}},
                                  {{rs[2], "alice"}}}));
        QProcessEnvironment kill;
        kill.insert("SHIM_KILL_AT", QString::number(at));
        const ProbeRun run = run_probe(u.dir.path(), server.base(), "x", 0, kill);
        if (!run.killed) {
            QVERIFY2(run.out.contains("DONE 0"), qPrintable(run.out + run.err));
            break;
        }
        ++steps;
        u.make();
        QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
        QVERIFY(u.settled());
        std::string arrived;
        for (const std::string& body : server.accepted_bodies()) arrived += field(body, "score");
        const std::size_t sent[3] = {count_of(arrived, rs[0]), count_of(arrived, rs[1]),
                                     count_of(arrived, rs[2])};
        const QString seen = QString("killed before step %1: the server got %2, %3, %4")
                                 .arg(at)
                                 .arg(sent[0])
                                 .arg(sent[1])
                                 .arg(sent[2]);
        qInfo("%s", qPrintable(seen));
        QVERIFY2(sent[0] == 0 && sent[1] >= 1 && sent[2] >= 1 && sent[1] + sent[2] <= 3,
                 qPrintable(seen));
        QCOMPARE(QDir(u.dir.path()).entryList({"*score_unsent*"}, QDir::Files | QDir::Hidden),
                 QStringList{"score_unsent.txt"});
        QVERIFY(nothing_waits(u.path("score_unsent.txt")));
    }
    QVERIFY(steps >= 6);
}

// Every write to the outbox (a record, a note that it is in score.txt, that it was sent) and
// its cut back once nothing waits is flushed before the station's next step on its files,
// and a new outbox's folder too.
void ScoreUploadsTest::every_outbox_entry_is_flushed_before_the_next_step() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    u.part.reset();
    QProcessEnvironment log;
    log.insert("SHIM_LOG", u.dir.filePath("steps.log"));
    const QString folder = u.dir.path() + "/box";
    QVERIFY(QDir().mkpath(folder));
    const ProbeRun run = run_probe(folder, server.base(), "f", 2, log);
    QVERIFY2(run.out.contains("DONE 0"), qPrintable(run.out + run.err));
    QCOMPARE(server.accepted_bodies().size(), std::size_t(2));
    QFile file(u.dir.filePath("steps.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList steps = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QString dirty;  // the outbox file written since its last flush
    int outbox_writes = 0, cuts = 0;
    bool folder_synced = false;
    for (const QString& step : steps) {
        const QString what = step.section(' ', 0, 0), path = step.section(' ', 1);
        const bool outbox = path.contains("score_unsent.txt");
        if (what == "sync" && path == folder) folder_synced = true;
        if (what == "write" && path.endsWith("/score.txt"))
            QVERIFY2(folder_synced, "score.txt written before the outbox's folder was flushed");
        if (what == "sync" && path == dirty) {
            dirty.clear();
        } else if ((what == "write" || what == "cut") && outbox &&
                   (dirty.isEmpty() || dirty == path)) {
            dirty = path;
            outbox_writes += what == "write";
            cuts += what == "cut";
        } else {
            QVERIFY2(dirty.isEmpty(),
                     qPrintable("not flushed before \"" + step + "\":\n" + steps.join('\n')));
        }
    }
    QVERIFY2(dirty.isEmpty(), qPrintable("not flushed at the end:\n" + steps.join('\n')));
    QVERIFY2(outbox_writes >= 6 && cuts == 1, qPrintable(steps.join('\n')));  // 2 x (record, 2
                                                                              // notes), the cut
}

// Two stations in one folder whose lock did not keep the second out: one sends from the
// outbox, the other keeps a file of its own and says so; each record reaches the server once,
// also those that both leave to the next start.
void ScoreUploadsTest::two_stations_in_one_folder_send_each_record_once() {
    evaltest::ScriptedServer server({Kind::reply, 200, "1", 1000});  // slow: the files stay
    Uploads u(server.base());
    const auto second = [&] {
        station::ScoreUploads::Setup setup;
        setup.base_server = [&u] { return QString::fromStdString(u.base); };
        setup.time_limit_seconds = [] { return 2; };
        setup.score_file = u.path("score.txt");
        setup.outbox_file = u.path("score_unsent.txt");
        auto part = std::make_unique<station::ScoreUploads>(std::move(setup));
        part->start();
        return part;
    };
    u.part->save(record(1), "alice");
    u.notices.clear();
    std::unique_ptr<station::ScoreUploads> other = second();
    u.part->save(record(2), "alice");
    other->save(record(3), "bob");
    QVERIFY(!u.notices.empty());
    QCOMPARE(u.notices[0].title, QString("未上传成绩记录文件"));
    QVERIFY2(u.notices[0].text.contains("另一个工作站正在使用") &&
                 u.notices[0].text.contains("score_unsent.txt.station-"),
             qPrintable(u.notices[0].text));
    QVERIFY(
        QTest::qWaitFor([&] { return u.part->queue().empty() && other->queue().empty(); }, 30000));
    // Both leave records: a silent server.
    server.set_answer({Kind::silent});
    u.part->set_close_wait_ms(300);
    other->set_close_wait_ms(300);
    u.part->save(record(4), "alice");
    other->save(record(5), "bob");
    u.part->close();
    other->close();
    other.reset();
    server.set_answer({});
    u.make();
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    QVERIFY(u.settled());
    std::string arrived;
    for (const std::string& body : server.accepted_bodies()) arrived += field(body, "score");
    for (int n = 1; n <= 5; ++n)
        QVERIFY2(count_of(arrived, record(n)) == 1, qPrintable(QString::number(n)));
    QCOMPARE(QDir(u.dir.path()).entryList({"score_unsent*"}), QStringList{"score_unsent.txt"});
    QVERIFY(nothing_waits(u.path("score_unsent.txt")));
}

// 保存 twice in one second makes two records of the same bytes: both go, both are noted.
void ScoreUploadsTest::two_identical_records_are_both_sent_and_noted() {
    evaltest::ScriptedServer server({Kind::silent});
    Uploads u(server.base());
    u.part->set_close_wait_ms(300);
    u.part->save(record(1), "alice");
    u.part->save(record(1), "alice");
    u.part->close();
    server.set_answer({});
    u.make();
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    QVERIFY(u.settled());
    QCOMPARE(u.part->queue().size(), std::size_t(0));
    u.part->save(record(1), "alice");
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    QVERIFY(u.settled());
    std::size_t sent = 0;
    for (const std::string& body : server.accepted_bodies())
        sent += field(body, "score") == record(1);
    QCOMPARE(sent, std::size_t(3));
    QCOMPARE(count_of(read_if_there(u.path("score.txt")), record(1)), std::size_t(3));
    QVERIFY(nothing_waits(u.path("score_unsent.txt")));
    u.make();  // nothing is left to send again
    QVERIFY(u.settled());
    QCOMPARE(server.accepted_bodies().size(), sent);
}

// Records that score.txt refused are on disk at once: a station killed then (no close) leaves
// them, and the next start writes them to score.txt and sends them. Two of the same bytes
// (保存 twice in one second) with the same mark are both written, once each.
void ScoreUploadsTest::a_record_that_score_txt_refused_outlives_a_kill() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    QVERIFY(QDir().mkdir(QString::fromStdString(u.path("score.txt"))));
    for (int twice = 0; twice < 2; ++twice)
        QVERIFY_THROWS_EXCEPTION(std::exception, u.part->save(record(6), "alice"));
    QVERIFY(u.part->queue().empty());
    u.part.reset();  // as a kill: no close
    QVERIFY(QDir().rmdir(QString::fromStdString(u.path("score.txt"))));
    u.make();
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    QVERIFY(u.settled());
    QCOMPARE(read_if_there(u.path("score.txt")), record(6) + record(6));
    QCOMPARE(server.accepted_bodies().size(), std::size_t(2));
    QCOMPARE(field(server.accepted_bodies()[1], "score"), record(6));
    QVERIFY(nothing_waits(u.path("score_unsent.txt")));
}

// score_unsent.txt a hard link to a file outside the project folder: the start sets it aside
// and says so; a save then writes a new outbox, and the other file keeps every byte.
void ScoreUploadsTest::a_linked_outbox_is_set_aside_and_said() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    u.part.reset();
    QTemporaryDir elsewhere;
    const std::string outside = elsewhere.filePath("mine.txt").toStdString();
    const std::string text = evalclient::encode_score_outbox({{{record(7), "alice"}}});
    evaltest::write_file(outside, text);
    QCOMPARE(::link(outside.c_str(), u.path("score_unsent.txt").c_str()), 0);
    u.make();
    QCOMPARE(u.notices.size(), std::size_t(1));
    QCOMPARE(u.notices[0].title, QString("未上传成绩记录文件"));
    for (const QString& part :
         {QString("score_unsent.txt 不能使用：它共有 2 个名字（硬链接）"),
          QString("score_unsent.txt.broken-"), QString("另一个名字下的文件也没有被改动")})
        QVERIFY2(u.notices[0].text.contains(part), qPrintable(u.notices[0].text));
    u.part->save(record(8), "alice");
    QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
    QVERIFY(u.settled());
    QCOMPARE(evaltest::read_file(outside), text);
    QCOMPARE(server.accepted_bodies().size(), std::size_t(1));
    QCOMPARE(field(server.accepted_bodies()[0], "score"), record(8));
}

// Two records of the same bytes, the second with the first's mark (score.txt refused the
// first when the second was saved), left at each point of their way into score.txt: the next
// start leaves score.txt with one copy of each, whatever else is there.
void ScoreUploadsTest::identical_records_that_score_txt_lacks_are_written_once_each() {
    evaltest::ScriptedServer server;
    const std::string r = record(9), before = record(1);
    const std::uint64_t mark = before.size();
    const struct {
        const char* name;
        bool noted[2];  // in score.txt by the notes
        std::string score;
        std::uint64_t marks[2];
    } cases[] = {
        {"neither written", {false, false}, before, {mark, mark}},
        {"the first written, a kill before its note", {false, false}, before + r, {mark, mark}},
        {"the first noted, a kill before the second", {true, false}, before + r, {mark, mark}},
        {"both written, the second's note cut off", {true, false}, before + r + r, {mark, mark}},
        {"the first's note lost, the second noted",
         {false, true},
         before + r + r,
         {mark, mark + r.size()}},
        {"the first's note lost, the second not written",
         {false, false},
         before + r,
         {mark, mark + r.size()}},
        // Kept by an earlier start that score.txt refused; the second saved later.
        {"the first kept, the second not written", {false, false}, before, {0, mark}},
    };
    for (const auto& c : cases) {
        Uploads u(server.base());
        u.part.reset();
        evaltest::write_file(u.path("score.txt"), c.score);
        evaltest::write_file(
            u.path("score_unsent.txt"),
            evalclient::encode_score_outbox(
                {{{r, "alice"}, c.noted[0], evalclient::OutboxState::waiting, c.marks[0]},
                 {{r, "alice"}, c.noted[1], evalclient::OutboxState::waiting, c.marks[1]}}));
        u.make();
        QVERIFY(QTest::qWaitFor([&] { return u.part->queue().empty(); }, 30000));
        QVERIFY(u.settled());
        QVERIFY2(read_if_there(u.path("score.txt")) == before + r + r, c.name);
        QVERIFY2(nothing_waits(u.path("score_unsent.txt")), c.name);
    }
}

QTEST_MAIN(ScoreUploadsTest)
#include "score_uploads_test.moc"

// On a real full disk 保存 is refused by both files; once there is room, the next 保存 (or the
// close) writes the refused record (and the save's own), once each, to both; the close says
// they are kept for the next start, and that start sends them.
void ScoreUploadsTest::a_full_disk_loses_no_record_once_it_has_room() {
    for (const bool saved_again : {true, false}) {
        test_support::SmallDisk disk;
        if (!disk.ok()) QSKIP(disk.why.c_str());
        evaltest::ScriptedServer server;
        Uploads u("http://127.0.0.1:9", disk.path);  // no server there
        u.part->set_close_wait_ms(300);
        disk.fill();
        QVERIFY_THROWS_EXCEPTION(std::exception, u.part->save(record(1), "alice"));
        QCOMPARE(u.titles(), QStringList{"成绩保存失败"});
        const QString outbox_name = QString::fromStdString(u.path("score_unsent.txt"));
        for (const QString& part : {QString("磁盘已满"), QString("腾出磁盘空间"),
                                    "也没有写入 " + outbox_name, QString("只在工作站的内存里")})
            QVERIFY2(u.notices[0].text.contains(part),
                     qPrintable(u.notices[0].text + "\n--- " + part));
        QVERIFY2(!u.notices[0].text.contains("已保存在"), qPrintable(u.notices[0].text));

        disk.free();  // while the station runs
        const std::string records = saved_again ? record(1) + record(2) : record(1);
        if (saved_again) {
            u.part->save(record(2), "alice");
            QVERIFY(u.settled());
            QCOMPARE(read_if_there(u.path("score.txt")), records);
            QVERIFY(!u.titles().contains("未上传成绩记录文件"));  // nothing in score.txt alone
            // The upload's box says where the record is, and why in Chinese.
            const int failed = static_cast<int>(u.titles().indexOf("成绩上传失败"));
            QVERIFY2(failed >= 0, qPrintable(u.titles().join(", ")));
            for (const QString& part :
                 {"记录已保存在 score.txt 和 " + outbox_name, QString("无法连接评测服务器")})
                QVERIFY2(u.notices[failed].text.contains(part), qPrintable(u.notices[failed].text));
        }
        {
            StderrCapture err;
            u.part->close();
            QVERIFY2(err.text().contains(QString("%1 条已保存在").arg(saved_again ? 2 : 1)) &&
                         !err.text().contains("只保存在 score.txt"),
                     qPrintable(err.text()));
        }
        QCOMPARE(read_if_there(u.path("score.txt")), records);
        const std::string outbox = read_if_there(u.path("score_unsent.txt"));
        for (int n : {1, 2})
            QCOMPARE(count_of(outbox, record(n)), std::size_t(n == 1 || saved_again));

        u.base = server.base();  // the next start, with the server up
        u.make();
        const std::size_t sent = saved_again ? 2 : 1;
        QVERIFY(QTest::qWaitFor([&] { return server.accepted_bodies().size() == sent; }, 30000));
        QVERIFY(u.settled());
        for (std::size_t n = 1; n <= sent; ++n)
            QCOMPARE(field(server.accepted_bodies()[n - 1], "score"), record(static_cast<int>(n)));
        QCOMPARE(read_if_there(u.path("score.txt")), records);
    }
}

// A record that only score.txt took (its last block had room, the outbox needs a new one) is
// said as in score.txt alone, and goes into the outbox at the next send, or at the close, once
// there is room.
void ScoreUploadsTest::a_record_in_score_txt_alone_goes_into_the_outbox_at_the_next_send() {
    for (const bool at_close : {false, true}) {
        test_support::SmallDisk disk;
        if (!disk.ok()) QSKIP(disk.why.c_str());
        Uploads u("http://127.0.0.1:9", disk.path);
        u.part->set_close_wait_ms(300);
        evaltest::write_file(u.path("score.txt"), "earlier\n");
        disk.fill();
        u.part->save(record(1), "alice");
        QVERIFY(u.settled());
        QCOMPARE(read_if_there(u.path("score.txt")), "earlier\n" + record(1));
        QVERIFY(read_if_there(u.path("score_unsent.txt")).empty());
        const int said = static_cast<int>(u.titles().indexOf("未上传成绩记录文件"));
        QVERIFY2(said >= 0, qPrintable(u.titles().join(", ")));
        for (const QString& part :
             {QString("腾出磁盘空间"), QString("1 条成绩记录只保存在 score.txt 中")})
            QVERIFY2(u.notices[said].text.contains(part), qPrintable(u.notices[said].text));
        QVERIFY2(!u.notices[said].text.contains("也都在"), qPrintable(u.notices[said].text));
        const int failed = static_cast<int>(u.titles().indexOf("成绩上传失败"));
        QVERIFY(failed >= 0);
        QVERIFY2(
            u.notices[failed].text.contains("记录已保存在 score.txt 中，但没有写入未上传记录文件"),
            qPrintable(u.notices[failed].text));

        disk.free();
        if (!at_close) {
            u.part->retry();  // a send
            QVERIFY(u.settled());
            QCOMPARE(count_of(read_if_there(u.path("score_unsent.txt")), record(1)),
                     std::size_t(1));
        }
        StderrCapture err;
        u.part->close();
        QVERIFY2(err.text().contains("1 条已保存在") && !err.text().contains("只保存在 score.txt"),
                 qPrintable(err.text()));
        QCOMPARE(count_of(read_if_there(u.path("score_unsent.txt")), record(1)), std::size_t(1));
        QCOMPARE(read_if_there(u.path("score.txt")), "earlier\n" + record(1));  // not twice
    }
}

// A read-only file system is advised a remount (or a move), not chattr or chmod: at a save, and
// at a start that finds records it cannot note.
void ScoreUploadsTest::a_read_only_disk_gets_the_remount_advice() {
    test_support::SmallDisk disk;
    if (!disk.ok()) QSKIP(disk.why.c_str());
    Uploads u("http://127.0.0.1:9", disk.path);
    u.part->set_close_wait_ms(300);
    QVERIFY(disk.read_only(true));
    QVERIFY_THROWS_EXCEPTION(std::exception, u.part->save(record(1), "alice"));
    QCOMPARE(u.titles(), QStringList{"成绩保存失败"});
    QStringList texts = {u.notices[0].text};
    QVERIFY(disk.read_only(false));
    u.part->save(record(2), "alice");  // both go: the outbox keeps them at the close
    QVERIFY(u.settled());
    u.part->close();
    u.part.reset();  // a file open for writing keeps the disk from a read-only remount
    QVERIFY(disk.read_only(true));
    u.notices.clear();
    u.make();
    QVERIFY(disk.read_only(false));
    QCOMPARE(u.titles(), QStringList{"未上传成绩记录文件"});
    texts << u.notices[0].text;
    QVERIFY(u.part->queue().empty());  // not sent: their going could not be noted
    for (const QString& text : texts) {
        QVERIFY2(text.contains("mount -o remount,rw") && text.contains("可写的磁盘"),
                 qPrintable(text));
        QVERIFY2(!text.contains("chattr -i") && !text.contains("chmod u+w"), qPrintable(text));
    }
}
