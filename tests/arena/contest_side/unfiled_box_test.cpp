// The box at a close while score records are in no file, on a real full disk (a small tmpfs)
// and a screen of its own (the test starts itself again under xvfb-run with --screen WxH):
// 重试 once there is room writes them and lets the window go, 仍然关闭 lets them go to standard
// error, Esc keeps the window.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/own_display.h"
#include "../../support/small_disk.h"
#include "../../support/test_env.h"
#include "contest_side/score_uploads.h"
#include "contest_side/unfiled_records_box.h"
#include "menus/user_dialogs.h"
#include "server_process.h"
#include "station_fixture.h"

namespace {

QString screen_size = "1366x768";

const std::string record = "Thu Dec 17 05:15:30 2026  Id:41\nTouch       :0\nTotalTime   :12.5s\n";

QDialog* open_box() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "unfiled_records_box" && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// A window with the score uploads of a project folder on a small disk that is full, and a
// record that neither file took.
struct FullDiskStation {
    test_support::SmallDisk disk;
    QMainWindow window;
    std::unique_ptr<station::ScoreUploads> uploads;

    FullDiskStation() {
        if (!disk.ok()) return;
        station::set_notice_box(
            [](QWidget*, const QString&, const QString&, station::NoticeIcon) {});
        window.resize(640, 700);
        window.show();
        station::ScoreUploads::Setup setup;
        setup.parent = &window;
        setup.base_server = [] { return QStringLiteral("http://127.0.0.1:9"); };  // nobody there
        setup.time_limit_seconds = [] { return 5; };
        setup.score_file = disk.file("score.txt");
        setup.outbox_file = disk.file("score_unsent.txt");
        uploads = std::make_unique<station::ScoreUploads>(std::move(setup));
        uploads->set_close_wait_ms(300);
        uploads->start();
        disk.fill();
        try {
            uploads->save(record, "alice");
        } catch (const std::exception&) {
        }
    }
    ~FullDiskStation() {
        uploads.reset();
        station::set_notice_box(nullptr);
    }

    // let_unfiled_records_go() while `steps` act, in turn, on each box that opens: whether the
    // window may go, or false with a warning when fewer boxes came.
    bool close_with(std::vector<std::function<void(QDialog*)>> steps, bool* go_out = nullptr) {
        QTimer poll;
        QPointer<QDialog> acted;  // the next box may take the place of the last in memory
        std::size_t step = 0;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* box = open_box();
            if (!box || box == acted || step == steps.size() || !box->windowHandle() ||
                !box->windowHandle()->isExposed())
                return;
            acted = box;
            steps[step++](box);
            if (QTest::currentTestFailed()) box->reject();  // a failed check ends the wait
        });
        poll.start();
        const bool go = station::let_unfiled_records_go(&window, *uploads);
        poll.stop();
        if (go_out) *go_out = go;
        if (step != steps.size()) qWarning("only %zu of %zu boxes came", step, steps.size());
        return go && step == steps.size();
    }
};

void press(QDialog* box, const char* name) {
    auto* button = box->findChild<QPushButton*>(name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

class UnfiledBoxTest : public QObject {
    Q_OBJECT

private slots:
    void retry_once_there_is_room_writes_them_and_closes();
    void close_anyway_leaves_them_on_standard_error();
};

void UnfiledBoxTest::retry_once_there_is_room_writes_them_and_closes() {
    FullDiskStation s;
    if (!s.disk.ok()) QSKIP(s.disk.why.c_str());
    QCOMPARE(s.uploads->unsaved().size(), std::size_t(1));
    QString first_text, second_text;
    const bool closed = s.close_with({
        [&](QDialog* box) {
            // What it says, the record's whole text to copy, where it lies on the screen.
            first_text = box->findChild<QLabel*>()->text();
            auto* full = box->findChild<QPlainTextEdit*>("unfiled_records_text");
            QVERIFY(full && full->isReadOnly());
            QVERIFY2(full->toPlainText().contains(QString::fromStdString(record).trimmed()),
                     qPrintable(full->toPlainText()));
            QVERIFY(full->textInteractionFlags() & Qt::TextSelectableByMouse);
            const QRect on = box->screen()->availableGeometry();
            QVERIFY2(on.contains(box->frameGeometry()), qPrintable(screen_size));
            const QString shots = test_support::arena_qenv("ARENA_ARTIFACTS_DIR");
            QVERIFY(box->grab().save(shots + "/unfiled_records_box_" + screen_size + ".png"));
            QVERIFY(box->screen()->grabWindow(0).save(shots + "/unfiled_records_box_screen_" +
                                                      screen_size + ".png"));
            press(box, "retry");  // still full: asked again
        },
        [&](QDialog* box) {
            second_text = box->findChild<QLabel*>()->text();
            s.disk.free();
            press(box, "retry");
        },
    });
    QVERIFY(closed);
    for (const QString& text : {first_text, second_text}) {
        for (const QString& part : {QString("1 条成绩记录既没有写入 score.txt，也没有写入"),
                                    QString("磁盘已满"), QString("腾出磁盘空间")})
            QVERIFY2(text.contains(part), qPrintable(text + "\n--- " + part));
    }
    QVERIFY(!open_box());
    QCOMPARE(evaltest::read_file(s.disk.file("score.txt")), record);
    QVERIFY(evaltest::read_file(s.disk.file("score_unsent.txt")).find(record) != std::string::npos);
    QVERIFY(s.uploads->unsaved().empty());
    StderrCapture err;
    s.uploads->close();
    QVERIFY2(err.text().contains("1 条已保存在"), qPrintable(err.text()));
}

void UnfiledBoxTest::close_anyway_leaves_them_on_standard_error() {
    FullDiskStation s;
    if (!s.disk.ok()) QSKIP(s.disk.why.c_str());
    // Esc keeps the window: nothing is let go.
    bool go = true, came = false;
    s.close_with({[&](QDialog* box) {
                     came = true;
                     QTest::keyClick(box, Qt::Key_Escape);
                 }},
                 &go);
    QVERIFY(came && !go);
    QVERIFY(!open_box());
    QCOMPARE(s.uploads->unsaved().size(), std::size_t(1));
    QVERIFY(s.close_with({[](QDialog* box) { press(box, "close_anyway"); }}));
    StderrCapture err;
    s.uploads->close();
    for (const QString& part :
         {QString("1 条既没有写入 score.txt，也没有写入"), QString("用户名“alice”的成绩记录全文"),
          QString::fromStdString(record)})
        QVERIFY2(err.text().contains(part), qPrintable(err.text() + "\n--- " + part));
}

int main(int argc, char** argv) {
    return test_support::run_on_own_screen<UnfiledBoxTest, QApplication>(argc, argv, screen_size);
}

#include "unfiled_box_test.moc"
