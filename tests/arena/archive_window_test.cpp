// The upload and download dialog of the program archive, driven through its real buttons
// against the evaluation server stand-in.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "archive_choosers.h"
#include "mydemo.h"
#include "server_process.h"
#include "station_fixture.h"

namespace {

// The status text once the server holds the user's archive. none_text is shown while it holds
// none.
const QString stored_text =
    "已经提交过contest.zip，重复提交，自动覆盖。请通过 'Download' 按钮确认服务器留存的最终版本。";
const QString none_text = "未提交过contest.zip，请提交。";

// Starts a server process over a temporary data directory and points config.ini's base_server at
// it. It then installs file choosers that answer from queues, and finally starts the window. data
// is declared first because the server's initialiser uses data.path().
struct ArchiveStation {
    evaltest::TempDir data;
    std::unique_ptr<evaltest::ServerProcess> server;
    StationFixture f;
    Mydemo* w = nullptr;
    QQueue<QString> uploads;  // answers of the archive choosers ("" = cancel)
    // Same as uploads, for the save chooser. save_questions counts every time it is asked,
    // including when the queue is empty and the answer is a cancel.
    QQueue<QString> saves;
    int save_questions = 0;

    explicit ArchiveStation(const std::vector<std::string>& server_args = {})
        : server(std::make_unique<evaltest::ServerProcess>(data.path() / "data", server_args)) {
        QByteArray config = f.original_config;
        config.replace("base_server = http://127.0.0.1:8000",
                       "base_server = " + QByteArray::fromStdString(server->base()));
        f.write("config.ini", config);
        station::set_archive_upload_chooser(
            [this] { return uploads.isEmpty() ? QString() : uploads.dequeue(); });
        station::set_archive_save_chooser([this] {
            ++save_questions;
            return saves.isEmpty() ? QString() : saves.dequeue();
        });
        // The window starts only after both choosers are set, so it never reaches a real dialog.
        w = &f.start();
    }
    ~ArchiveStation() {
        // Waits for any score upload before the server is torn down. The choosers are then cleared
        // so their lambdas, which capture this, are never called after the station is gone.
        w->process_score->waitForFinished(30000);
        station::set_archive_upload_chooser(nullptr);
        station::set_archive_save_chooser(nullptr);
    }
    QString text() const { return w->widget_upload->plainTextEdit->toPlainText(); }
    // Clicks through a real mouse event rather than calling click().
    void press(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

}  // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void status_upload_download();
    void wrong_names_send_nothing();
    void server_gone();
    void https_with_trusted_certificate();
};

void ArchiveWindowTest::status_upload_download() {
    ArchiveStation s;
    Mydemo& w = *s.w;
    QVERIFY(!w.widget_upload->isVisible());
    // The dialog appears, and fetches the status, only when the panel's button is pressed.
    s.press(w.control_btn_upload);
    QVERIFY(w.widget_upload->isVisible());
    QCOMPARE(w.widget_upload->windowTitle(), QString("Upload & Download"));
    QCOMPARE(s.text(), none_text);
    QVERIFY(w.widget_upload->plainTextEdit->isReadOnly());

    // Nothing stored: the download says so and asks for no file.
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.text(), none_text);
    QCOMPARE(s.save_questions, 0);

    // The bytes include CR LF and an embedded NUL. sizeof − 1 drops only the terminating NUL, so
    // the upload is checked to be byte-exact.
    const char bytes[] = "PK\x03\x04 zip bytes\r\n\0 and more";
    const QByteArray archive(bytes, sizeof bytes - 1);
    s.f.write("my contest.zip", archive);
    // "my contest.zip" is accepted because the name check looks at the ending. The server stores
    // the archive as alice.zip.
    s.uploads.enqueue(s.f.path("my contest.zip"));
    s.press(w.widget_upload->btn_upload);
    QCOMPARE(s.text(), QString("上传成功"));
    QCOMPARE(QByteArray::fromStdString(
                 evaltest::read_file(s.data.path() / "data" / "archives" / "alice.zip")),
             archive);

    // The status is asked afresh at every press of the panel's button.
    w.widget_upload->plainTextEdit->setPlainText("old");
    s.press(w.control_btn_upload);
    QCOMPARE(s.text(), stored_text);
    QVERIFY(w.widget_upload->grab().save(qEnvironmentVariable("ARENA_ARTIFACTS_DIR") +
                                         "/archive_dialog.png"));

    s.saves.enqueue(s.f.path("back.zip"));
    // 5000 bytes is longer than the archive, so a partial overwrite would leave trailing x's and
    // fail the comparison.
    s.f.write("back.zip", QByteArray(5000, 'x'));  // replaced whole
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.text(), QString("下载成功，请检查！"));
    QCOMPARE(s.f.read("back.zip"), archive);

    // A cancelled save dialog writes nothing and keeps the text.
    w.widget_upload->plainTextEdit->setPlainText("kept");
    // The save queue is empty here, so the chooser returns an empty path, which counts as a
    // cancel. That makes the second question.
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.save_questions, 2);
    QCOMPARE(s.text(), QString("kept"));

    // An unwritable save path: nothing written, the text stays.
    s.saves.enqueue(s.f.path("no such folder/contest.zip"));
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.text(), QString("kept"));
    // A failed write also raises no info box.
    QVERIFY(s.f.info_boxes.empty());
}

void ArchiveWindowTest::wrong_names_send_nothing() {
    ArchiveStation s;
    Mydemo& w = *s.w;
    s.press(w.control_btn_upload);
    // The check is case-sensitive and needs contest.zip at the end. The empty answer, a cancel,
    // draws the same "Wrong name" box.
    for (const QString name : {"Contest.zip", "contest.ZIP", "contest.zip.bak", ""}) {
        if (!name.isEmpty()) s.f.write(name, "zip");
        s.uploads.enqueue(name.isEmpty() ? QString() : s.f.path(name));
        s.press(w.widget_upload->btn_upload);
        QCOMPARE(s.f.info_boxes.size(), std::size_t(1));
        QCOMPARE(s.f.info_boxes[0].title, QString("Wrong name"));
        QCOMPARE(s.f.info_boxes[0].text, QString("Only contest.zip!"));
        s.f.info_boxes.clear();
        QCOMPARE(s.text(), none_text);
    }
    // None of the refused names reached the server.
    QVERIFY(!std::filesystem::exists(s.data.path() / "data" / "archives" / "alice.zip"));

    // A name that merely ends in contest.zip passes; an unreadable one sends nothing.
    s.uploads.enqueue(s.f.path("missing-contest.zip"));
    s.press(w.widget_upload->btn_upload);
    QCOMPARE(s.text(), none_text);
    s.f.write("oldcontest.zip", "old");
    s.uploads.enqueue(s.f.path("oldcontest.zip"));
    s.press(w.widget_upload->btn_upload);
    QCOMPARE(s.text(), QString("上传成功"));
}

void ArchiveWindowTest::server_gone() {
    ArchiveStation s;
    Mydemo& w = *s.w;
    // The server is stopped before the first press. The title is set only by a successful status
    // reply, so it keeps "Form".
    s.server->stop();
    s.press(w.control_btn_upload);  // no reply: the dialog stays hidden and untitled
    QVERIFY(!w.widget_upload->isVisible());
    QCOMPARE(w.widget_upload->windowTitle(), QString("Form"));

    w.widget_upload->plainTextEdit->setPlainText("kept");
    s.f.write("contest.zip", "zip");
    s.uploads.enqueue(s.f.path("contest.zip"));
    // With no server, neither upload nor download shows anything: no save question, no box, no
    // text change.
    s.press(w.widget_upload->btn_upload);
    s.press(w.widget_upload->btn_download);
    QCOMPARE(s.text(), QString("kept"));
    QCOMPARE(s.save_questions, 0);
    QVERIFY(s.f.info_boxes.empty());
}

void ArchiveWindowTest::https_with_trusted_certificate() {
    evaltest::TempDir keys;
    const evaltest::TlsPair tls = evaltest::make_self_signed(keys.path());
    // The server gets the self-signed pair, so its base address is https.
    ArchiveStation s({"--cert", tls.cert, "--key", tls.key});
    Mydemo& w = *s.w;
    QVERIFY(QString::fromStdString(s.server->base()).startsWith("https://"));

    // Not trusted: the status call fails, the dialog stays hidden.
    qunsetenv("CURL_CA_BUNDLE");
    s.press(w.control_btn_upload);
    QVERIFY(!w.widget_upload->isVisible());

    // Trusted through CURL_CA_BUNDLE, which the score upload's curl reads as well.
    qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(tls.cert));
    s.press(w.control_btn_upload);
    QVERIFY(w.widget_upload->isVisible());
    QCOMPARE(s.text(), none_text);
    w.ui_enable_init(0);  // a simulation runs: the contest buttons are usable
    // The save button starts the score upload, which goes through curl to the same HTTPS server.
    QTest::mouseClick(w.timer_btn_save, Qt::LeftButton);
    QVERIFY(w.process_score->waitForFinished(30000));
    // Cleared again so later tests start untrusted.
    qunsetenv("CURL_CA_BUNDLE");
    QCOMPARE(QByteArray::fromStdString(
                 evaltest::read_file(s.data.path() / "data" / "scores" / "alice.txt")),
             s.f.read("score.txt"));
}

// Runs each declared slot as one test.
QTEST_MAIN(ArchiveWindowTest)
#include "archive_window_test.moc"
