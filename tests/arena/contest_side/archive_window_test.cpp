// The upload and download dialog of the program archive, driven through its real buttons
// against the evaluation server stand-in.
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "../../support/test_env.h"
#include "contest_side/archive_choosers.h"
#include "contest_side/program_archive.h"
#include "scripted_server.h"
#include "server_process.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {

// The status text expected when the server already holds the user's archive, and below it the one
// for none held; tests compare them exactly, so the dialog's wording and these strings must change
// together.
const QString stored_text =
    "已经提交过contest.zip，重复提交，自动覆盖。请通过 'Download' 按钮确认服务器留存的最终版本。";
const QString none_text = "未提交过contest.zip，请提交。";

// Members are built in declaration order: `data` exists before the server process is started on
// its folder, and at teardown the window in `f` goes before the server and the folder.
struct ArchiveStation {
    evaltest::TempDir data;
    std::unique_ptr<evaltest::ServerProcess> server;
    StationFixture f;
    Mydemo* w = nullptr;
    QQueue<QString> uploads;  // answers of the archive choosers ("" = cancel)
    QQueue<QString> saves;
    // Counts every call of the save chooser, cancelled ones included, so a test can tell that a
    // download never asked for a file.
    int save_questions = 0;

    // The chooser hooks are set before the window starts; their lambdas capture `this`, which is
    // why the destructor clears them again.
    explicit ArchiveStation(const std::vector<std::string>& server_args = {})
        : server(std::make_unique<evaltest::ServerProcess>(data.path() / "data", server_args)) {
        f.set_base_server(server->base());
        station::set_archive_upload_chooser(
            [this] { return uploads.isEmpty() ? QString() : uploads.dequeue(); });
        station::set_archive_save_chooser([this] {
            ++save_questions;
            return saves.isEmpty() ? QString() : saves.dequeue();
        });
        w = &f.start();
    }
    ~ArchiveStation() {
        // Waits up to 30 s for any score upload still running before the window and the server go
        // away.
        w->process_score->waitForFinished(30000);
        station::set_archive_upload_chooser(nullptr);
        station::set_archive_save_chooser(nullptr);
    }
    QString text() const { return w->widget_upload->plainTextEdit->toPlainText(); }
    bool idle() const { return w->program_archive->idle(); }
    // Presses a button and waits until the call it made has ended.
    void press(QPushButton* b) {
        // The click returns while the call may still run; a call that never ends only logs a
        // warning, and the checks that follow then fail on the dialog text.
        QTest::mouseClick(b, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return idle(); }, 60000))
            qWarning("the call of %s did not end", qPrintable(b->objectName()));
    }
};

// Start of the message for a server that did not answer; tests match it with startsWith because
// details such as the server's address follow.
const QString no_answer = "评测服务器没有回答";

}  // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void status_upload_download();
    void wrong_names_send_nothing();
    void server_gone();
    void https_with_trusted_certificate();
    void silent_trickling_refusing_untrusted();
    void a_running_call_says_so();
};

void ArchiveWindowTest::status_upload_download() {
    ArchiveStation s;
    Mydemo& w = *s.w;
    // The dialog stays hidden until the panel's button opens it, and that press also asks the
    // server for the status.
    QVERIFY(!w.widget_upload->isVisible());
    s.press(w.control_btn_upload);
    QVERIFY(w.widget_upload->isVisible());
    QCOMPARE(w.widget_upload->windowTitle(), QString("Upload & Download"));
    QCOMPARE(s.text(), none_text);
    QVERIFY(w.widget_upload->plainTextEdit->isReadOnly());

    // Nothing stored: the download says so and asks for no file.
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.text(), none_text);
    QCOMPARE(s.save_questions, 0);

    // Bytes with control characters, a CR LF and an embedded NUL; `sizeof bytes - 1` drops only
    // the terminating NUL, so the inner one stays and the round trip proves a byte-exact transfer.
    const char bytes[] = "PK\x03\x04 zip bytes\r\n\0 and more";
    const QByteArray archive(bytes, sizeof bytes - 1);
    // A file name with a blank that ends in contest.zip is accepted; the server keeps it as
    // alice.zip.
    s.f.write("my contest.zip", archive);
    s.uploads.enqueue(s.f.path("my contest.zip"));
    s.press(w.widget_upload->btn_upload);
    QCOMPARE(s.text(), QString("上传成功"));
    QCOMPARE(QByteArray::fromStdString(
                 evaltest::read_file(s.data.path() / "data" / "archives" / "alice.zip")),
             archive);

    // The status is asked afresh at every press of the panel's button.
    w.widget_upload->plainTextEdit->setPlainText("old");
    // The text was set to "old" first, so a press that skipped the query would leave a stale text
    // behind.
    s.press(w.control_btn_upload);
    QCOMPARE(s.text(), stored_text);
    QVERIFY(w.widget_upload->grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                         "/archive_dialog.png"));

    s.saves.enqueue(s.f.path("back.zip"));
    // The old file is much longer than the archive, so equality afterwards proves the download
    // truncates rather than writing over the start.
    s.f.write("back.zip", QByteArray(5000, 'x'));  // replaced whole
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.text(), QString("下载成功，请检查！"));
    QCOMPARE(s.f.read("back.zip"), archive);

    // A cancelled save dialog writes nothing and keeps the text.
    w.widget_upload->plainTextEdit->setPlainText("kept");
    // The save queue is empty, so the chooser returns an empty path as a cancel; its count goes
    // from 1 to 2.
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.save_questions, 2);
    QCOMPARE(s.text(), QString("kept"));

    // An unwritable save path: nothing written, the dialog says so.
    s.saves.enqueue(s.f.path("no such folder/contest.zip"));
    s.press(w.widget_upload->btn_download);
    QVERIFY2(s.text().startsWith("无法把程序包保存到 " + s.f.path("no such folder")),
             qPrintable(s.text()));
    QVERIFY(s.f.info_boxes.empty());
}

void ArchiveWindowTest::wrong_names_send_nothing() {
    ArchiveStation s;
    Mydemo& w = *s.w;
    s.press(w.control_btn_upload);
    // Names differing only in case, with an extra suffix, or empty as a cancel; each is refused
    // with one box and the status text kept.
    for (const QString name : {"Contest.zip", "contest.ZIP", "contest.zip.bak", ""}) {
        // Real files are written, so the refusal comes from the name and not from a missing file.
        if (!name.isEmpty()) s.f.write(name, "zip");
        s.uploads.enqueue(name.isEmpty() ? QString() : s.f.path(name));
        s.press(w.widget_upload->btn_upload);
        QCOMPARE(s.f.info_boxes.size(), std::size_t(1));
        QCOMPARE(s.f.info_boxes[0].title, QString("Wrong name"));
        QCOMPARE(s.f.info_boxes[0].text, QString("Only contest.zip!"));
        s.f.info_boxes.clear();
        QCOMPARE(s.text(), none_text);
    }
    QVERIFY(!std::filesystem::exists(s.data.path() / "data" / "archives" / "alice.zip"));

    // A name that merely ends in contest.zip passes; an unreadable one sends nothing and
    // says why.
    s.uploads.enqueue(s.f.path("missing-contest.zip"));
    s.press(w.widget_upload->btn_upload);
    QVERIFY2(s.text().startsWith("无法读取程序包 " + s.f.path("missing-contest.zip")),
             qPrintable(s.text()));
    s.f.write("oldcontest.zip", "old");
    s.uploads.enqueue(s.f.path("oldcontest.zip"));
    s.press(w.widget_upload->btn_upload);
    QCOMPARE(s.text(), QString("上传成功"));
}

void ArchiveWindowTest::server_gone() {
    ArchiveStation s;
    Mydemo& w = *s.w;
    s.server->stop();
    s.press(w.control_btn_upload);  // no reply: the dialog opens and says so
    QVERIFY(w.widget_upload->isVisible());
    QCOMPARE(w.widget_upload->windowTitle(), QString("Upload & Download"));
    QVERIFY2(s.text().startsWith(no_answer), qPrintable(s.text()));
    QVERIFY(s.text().contains(QString::fromStdString(s.server->base())));
    QVERIFY(w.widget_upload->grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                         "/archive_dialog_no_answer.png"));

    // Only an upload answer is queued; save_questions staying 0 shows the download fails before
    // asking for a file.
    s.f.write("contest.zip", "zip");
    s.uploads.enqueue(s.f.path("contest.zip"));
    for (QPushButton* b : {w.widget_upload->btn_upload, w.widget_upload->btn_download}) {
        w.widget_upload->plainTextEdit->setPlainText("old");
        s.press(b);
        QVERIFY2(s.text().startsWith(no_answer), qPrintable(s.text()));
    }
    QCOMPARE(s.save_questions, 0);
    QVERIFY(s.f.info_boxes.empty());
}

void ArchiveWindowTest::https_with_trusted_certificate() {
    evaltest::TempDir keys;
    // The server started with this self-signed pair serves https, which its base address shows.
    const evaltest::TlsPair tls = evaltest::make_self_signed(keys.path());
    ArchiveStation s({"--cert", tls.cert, "--key", tls.key});
    Mydemo& w = *s.w;
    QVERIFY(QString::fromStdString(s.server->base()).startsWith("https://"));

    // Not trusted: the dialog says so.
    qunsetenv("CURL_CA_BUNDLE");
    // Without CURL_CA_BUNDLE the self-signed certificate is refused, and the dialog still opens to
    // say so.
    s.press(w.control_btn_upload);
    QVERIFY(w.widget_upload->isVisible());
    QVERIFY2(s.text().startsWith("评测服务器的证书不受信任"), qPrintable(s.text()));

    // Trusted through CURL_CA_BUNDLE, which the score upload's curl reads as well.
    qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(tls.cert));
    s.press(w.control_btn_upload);
    QVERIFY(w.widget_upload->isVisible());
    QCOMPARE(s.text(), none_text);
    w.ui_enable_init(0);  // a simulation runs: the contest buttons are usable
    // Save starts curl through process_score; waiting for it to end lets the server's copy be
    // compared with score.txt.
    QTest::mouseClick(w.timer_btn_save, Qt::LeftButton);
    QVERIFY2(
        w.process_score->waitForFinished(30000),
        qPrintable(w.process_score->program() + " did not end: " + w.process_score->errorString()));
    qunsetenv("CURL_CA_BUNDLE");
    QCOMPARE(QByteArray::fromStdString(
                 evaltest::read_file(s.data.path() / "data" / "scores" / "alice.txt")),
             s.f.read("score.txt"));
}

void ArchiveWindowTest::silent_trickling_refusing_untrusted() {
    using Kind = evaltest::ScriptedServer::Kind;
    evaltest::TempDir keys;
    const evaltest::TlsPair tls = evaltest::make_self_signed(keys.path());
    ArchiveStation s({"--cert", tls.cert, "--key", tls.key});
    Mydemo& w = *s.w;
    qunsetenv("CURL_CA_BUNDLE");
    // The configured server limit must be short to begin with; lowering it to 2 s keeps each slow
    // case near 2 s.
    QVERIFY(w.server_time_limit_seconds <= 30);
    w.server_time_limit_seconds = 2;
    // One server never answers, one sends slowly, one answers 400 with a reason that the dialog
    // must quote.
    evaltest::ScriptedServer silent({Kind::silent}), trickling({Kind::trickle}),
        refusing({Kind::reply, 400, "invalid user name: alice\n"});
    s.f.write("contest.zip", "zip");
    // `slow` marks cases whose call must still run when the click returns; `says` is the start of
    // the expected dialog text.
    const struct {
        std::string base;
        bool slow;
        QString says;
    } cases[] = {
        {silent.base(), true, no_answer},
        {trickling.base(), true, no_answer},
        {refusing.base(), false, "评测服务器拒绝了请求：HTTP 400（invalid user name: alice）"},
        {s.server->base(), false, "评测服务器的证书不受信任"},
    };
    for (const auto& c : cases) {
        w.config->set("system", "base_server", QString::fromStdString(c.base));
        // Hidden first, so the visibility check shows that every press, not only the panel's,
        // brings the dialog up.
        w.widget_upload->hide();
        for (QPushButton* b :
             {w.control_btn_upload, w.widget_upload->btn_upload, w.widget_upload->btn_download}) {
            const QString what = QString::fromStdString(c.base) + " " + b->objectName();
            w.widget_upload->plainTextEdit->setPlainText("old");
            if (b == w.widget_upload->btn_upload) s.uploads.enqueue(s.f.path("contest.zip"));
            // A 10 ms timer counts ticks during the call; at least 50 ticks means the event loop
            // ran for about half a second rather than blocking on the server.
            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
            ticker.start(10);
            QElapsedTimer took;
            took.start();
            QTest::mouseClick(b, Qt::LeftButton);
            if (c.slow) QVERIFY2(!s.idle(), qPrintable(what));  // returned; the call runs
            QVERIFY2(QTest::qWaitFor([&] { return s.idle(); }, 40000), qPrintable(what));
            // Twenty seconds is ten times the 2 s limit: room for scheduling, yet far below an
            // unbounded wait.
            QVERIFY2(took.elapsed() < 20000, qPrintable(what));  // the limit is 2 s
            if (c.slow) QVERIFY2(ticks >= 50, qPrintable(what + ": " + QString::number(ticks)));
            QVERIFY2(w.widget_upload->isVisible(), qPrintable(what));
            QVERIFY2(s.text().startsWith(c.says), qPrintable(what + ": " + s.text()));
        }
    }
    QCOMPARE(s.save_questions, 0);
    QVERIFY(s.f.info_boxes.empty());

    // A second press while the call runs is refused: one request only.
    w.config->set("system", "base_server", QString::fromStdString(silent.base()));
    // Counts requests first; after the first press reaches the server, the second press must add
    // none.
    const std::size_t before = silent.requests().size();
    QTest::mouseClick(w.control_btn_upload, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(silent.requests().size(), before + 1, 10000);
    QTest::mouseClick(w.control_btn_upload, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return s.idle(); }, 40000),
             qPrintable("a call still runs 40 s later; the dialog shows: " + s.text()));
    // A short extra wait gives a second request, if one were sent, time to arrive before counting.
    QTest::qWait(200);
    QCOMPARE(silent.requests().size(), before + 1);
}

// While a call runs, the dialog says that the server is being called, not what the last call
// brought (here a refusal); then the new outcome replaces it.
void ArchiveWindowTest::a_running_call_says_so() {
    using Kind = evaltest::ScriptedServer::Kind;
    ArchiveStation s;
    Mydemo& w = *s.w;
    // Starts by answering 500, so each button first leaves a refusal in the dialog.
    evaltest::ScriptedServer server({Kind::reply, 500, "down for a moment\n"});
    w.config->set("system", "base_server", QString::fromStdString(server.base()));
    s.f.write("contest.zip", "zip");
    const QString calling = "正在联系评测服务器……";
    const std::pair<QPushButton*, QString> cases[] = {
        {w.control_btn_upload, stored_text},
        {w.widget_upload->btn_upload, "上传成功"},
        {w.widget_upload->btn_download, "下载成功，请检查！"}};
    for (const auto& [button, outcome] : cases) {
        const QString what = button->objectName();
        // The previous pass left a late 200 answer, so the refusal is set again for each button.
        server.set_answer({Kind::reply, 500, "down for a moment\n"});
        if (button == w.widget_upload->btn_upload) s.uploads.enqueue(s.f.path("contest.zip"));
        s.press(button);
        QVERIFY2(s.text().startsWith("评测服务器拒绝了请求：HTTP 500"), qPrintable(s.text()));

        server.set_answer({Kind::reply, 200, "1", 3000});  // answers late
        if (button == w.widget_upload->btn_upload) s.uploads.enqueue(s.f.path("contest.zip"));
        // A save path is queued for the download case; it is cleared after each pass so a leftover
        // does not answer a later chooser.
        s.saves.enqueue(s.f.path("back.zip"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The late answer keeps the call running, so the text is checked while it is still in
        // progress.
        QVERIFY2(!s.idle(), qPrintable(what));
        QCOMPARE(s.text(), calling);
        if (button == w.control_btn_upload) {
            QVERIFY(QTest::qWaitForWindowExposed(w.widget_upload.get()));
            QVERIFY(w.widget_upload->grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                                                 "/archive_dialog_calling.png"));
        }
        QVERIFY2(QTest::qWaitFor([&] { return s.idle(); }, 40000), qPrintable(what));
        // The same late 200 answer with body "1" gives each button its own outcome: stored for the
        // status query, success for upload and download.
        QCOMPARE(s.text(), outcome);
        s.saves.clear();
    }
}

QTEST_MAIN(ArchiveWindowTest)
#include "archive_window_test.moc"
