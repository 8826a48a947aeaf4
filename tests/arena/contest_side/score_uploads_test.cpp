// The score uploads without a window: score.txt, the queue, curl, the outbox and the notices'
// texts, against a stand-in evaluation server.
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "contest_side/score_uploads.h"
#include "menus/user_dialogs.h"
#include "scripted_server.h"
#include "server_process.h"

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

QTEST_MAIN(ScoreUploadsTest)
#include "score_uploads_test.moc"
