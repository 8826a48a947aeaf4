// The score uploads without a window: score.txt, the queue, curl, the outbox and the notices'
// texts, against a stand-in evaluation server.
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>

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

// A part with its files in a fresh folder, its notices caught, aimed at `base`.
struct Uploads {
    QTemporaryDir dir;
    std::vector<Notice> notices;
    std::string base;
    int time_limit = 30;
    std::unique_ptr<station::ScoreUploads> part;

    explicit Uploads(std::string base_server) : base(std::move(base_server)) {
        station::set_notice_box([this](QWidget*, const QString& title, const QString& text) {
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
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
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
    void a_big_outbox_is_sent_from_in_place();
    void an_outbox_made_immutable_meanwhile_sends_no_more();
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
    QVERIFY(!QFile::exists(QString::fromStdString(u.path("score_unsent.txt"))));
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

// An outbox whose line ends became CR LF sends every record; one whose user name holds a NUL
// is set aside and said, never sent cut.
void ScoreUploadsTest::damaged_records_are_read_whole_or_set_aside() {
    evaltest::ScriptedServer server;
    Uploads u(server.base());
    u.part.reset();
    std::string text = "score records not yet sent, format 1\n";
    const std::vector<std::pair<std::string, std::string>> left = {
        {record(1), "alice"},
        {record(2), std::string("bob\0evil", 8)},
        {record(3), "carol"},
        {record(4), "alice"}};
    for (const auto& [r, user] : left)
        text += "user " + std::to_string(user.size()) + "\n" + user + "\nrecord " +
                std::to_string(r.size()) + "\n" + r + "\n";
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    evaltest::write_file(u.path("score_unsent.txt"), crlf);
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
    QVERIFY(!QFile::exists(QString::fromStdString(u.path("score_unsent.txt"))));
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
    QCOMPARE(u.notices.back().title, QString("成绩保存失败"));
    StderrCapture err;
    u.part->close();
    QVERIFY2(err.text().contains("score.txt 无法写入，记录保存在 " +
                                 QString::fromStdString(u.path("score_unsent.txt")) + " 中"),
             qPrintable(err.text()));
    const evalclient::OutboxContent kept =
        evalclient::decode_score_outbox(evaltest::read_file(u.path("score_unsent.txt")));
    QCOMPARE(kept.records.size(), std::size_t(1));
    QCOMPARE(kept.records[0].entry.record, record(5));
    QCOMPARE(kept.records[0].state, evalclient::OutboxState::kept);

    QVERIFY(QDir().rmdir(QString::fromStdString(u.path("score.txt"))));
    u.make();  // not sent again: written to score.txt
    QCOMPARE(evaltest::read_file(u.path("score.txt")), record(5));
    QVERIFY(!QFile::exists(QString::fromStdString(u.path("score_unsent.txt"))));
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

// An outbox of 100000 records: each record sent changes its one byte of the same file, and
// the close names a count and the first few, not every record.
void ScoreUploadsTest::a_big_outbox_is_sent_from_in_place() {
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
    QCOMPARE(after.st_size, before.st_size);
    u.part->set_close_wait_ms(2000);
    StderrCapture err;
    u.part->close();
    const std::size_t sent = server.accepted_bodies().size();
    const evalclient::OutboxContent now =
        evalclient::decode_score_outbox(evaltest::read_file(path));
    QCOMPARE(now.records.size(), std::size_t(100000));
    std::size_t done = 0;
    for (const auto& r : now.records) done += r.state == evalclient::OutboxState::done;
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

QTEST_MAIN(ScoreUploadsTest)
#include "score_uploads_test.moc"
