/*
 * Checks a Qt-backed picture window module through its OpenCV-style free functions. It looks up
 * the real Qt top-level widgets by title and compares what the module reports with what is on
 * screen. Each test shows pictures, moves windows or waits, then checks size, position, grabbed
 * pixels or the return value of waitKey. QtTest runs cleanup after every test, so names such as
 * "maze" start fresh each time. Key presses, clicks and closes are queued on single-shot timers
 * before a blocking waitKey, so they fire inside the event loop that waitKey runs.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <thread>

#include "picture/picture.h"

namespace {

// Returns the first visible top-level widget with exactly this title, or null. A hidden window
// counts as gone.
QWidget* windowNamed(const std::string& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromStdString(name)) return w;
    return nullptr;
}

// A 200-wide, 120-high black BGR picture with a filled rectangle over columns 10..39 and rows
// 10..29. In BGR, (0, 0, 255) is red, so pixel (15, 15) is red and (100, 100) is black.
cv::Mat sample() {
    cv::Mat img(120, 200, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(img, cv::Rect(10, 10, 30, 20), cv::Scalar(0, 0, 255), cv::FILLED);  // red
    return img;
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        picture::destroyAllWindows();
        // Lets the event loop handle the close requests before the next test looks windows up by
        // title.
        QTest::qWait(20);
    }

    void showsByNameAtItsSize() {
        picture::imshow("maze", sample());
        QWidget* w = windowNamed("maze");
        QVERIFY(w);
        // QSize is width then height, so the 200-column, 120-row matrix gives 200x120.
        QCOMPARE(w->size(), QSize(200, 120));
        QVERIFY(picture::windowExists("maze"));
        QVERIFY(picture::windowVisible("maze"));

        const cv::Mat shown = picture::windowImage("maze");
        QCOMPARE(shown.cols, 200);
        QCOMPARE(shown.at<cv::Vec3b>(15, 15), cv::Vec3b(0, 0, 255));
        QCOMPARE(shown.at<cv::Vec3b>(100, 100), cv::Vec3b(0, 0, 0));

        // Showing again under the same name reuses the window.
        picture::imshow("maze", cv::Mat(50, 60, CV_8UC1, cv::Scalar(255)));
        // The second picture is one-channel and 60x50, yet windowImage returns it as three equal
        // channels of 255, white.
        QCOMPARE(picture::windowNames().size(), size_t(1));
        QCOMPARE(picture::windowImage("maze").at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
    }

    void movesTheWindow() {
        picture::namedWindow("scorers");
        picture::moveWindow("scorers", 300, 40);
        picture::imshow("scorers", sample());
        // Gives the window system time to apply the position before it is read back.
        QTest::qWait(50);
        int x = -1, y = -1;
        QVERIFY(picture::windowPosition("scorers", x, y));
        QCOMPARE(x, 300);
        QCOMPARE(y, 40);
        // The frame geometry includes the decoration, so the requested position is the outer
        // corner, not the client area.
        QCOMPARE(windowNamed("scorers")->frameGeometry().topLeft(), QPoint(300, 40));
    }

    // Clear of the rectangle that it is told to keep free, and on the screen: a picture larger
    // than the room it has is shown whole, scaled down, its ratio kept.
    void keepsClearAndScalesDown() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect right_half(screen.center().x(), screen.y(), screen.width() / 2,
                               screen.height());
        picture::keepWindowsClearOf(right_half.x(), right_half.y(), right_half.width(),
                                    right_half.height());
        // At twice the screen height, a side that cannot fit in any room on the screen, so the
        // window has to be scaled down.
        const int side = screen.height() * 2;
        cv::Mat img(side, side, CV_8UC3, cv::Scalar(255, 0, 0));  // blue
        cv::rectangle(img, cv::Rect(0, 0, side / 2, side), cv::Scalar(0, 0, 255),
                      cv::FILLED);  // red
        picture::namedWindow("overhead");
        // Placed 50 pixels left of the screen center, so the requested place overlaps right_half
        // and the module must keep it clear.
        picture::moveWindow("overhead", screen.center().x() - 50, screen.y());
        picture::imshow("overhead", img);
        QWidget* w = windowNamed("overhead");
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect frame = w->frameGeometry();
        QVERIFY(screen.contains(frame));
        QVERIFY(!frame.intersects(right_half));
        // Narrower than side shows the scaling. Width and height within 1 pixel of each other
        // shows the square ratio kept up to rounding.
        QVERIFY(w->width() < side && std::abs(w->width() - w->height()) <= 1);
        const QImage shown = w->grab().toImage();
        QCOMPARE(QColor(shown.pixel(5, shown.height() / 2)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(shown.width() - 5, shown.height() / 2)), QColor(Qt::blue));
        QCOMPARE(picture::windowImage("overhead").cols, side);  // the picture itself, whole
        // Nothing to keep clear of: back at its place, as large as the screen lets it be.
        picture::keepWindowsClearOf(0, 0, 0, 0);
        // QTRY polls while the event loop runs, because the window regrows and moves after the
        // call returns.
        QTRY_COMPARE(w->frameGeometry().top(), screen.top());
        QVERIFY(screen.contains(w->frameGeometry()));
        // A right edge past the center shows the window is no longer held to the left half.
        QVERIFY(w->frameGeometry().right() > screen.center().x());
    }

    void timedWaitWithoutKeyGivesMinusOne() {
        picture::imshow("maze", sample());
        // A 30 ms wait with no key pressed returns -1.
        QCOMPARE(picture::waitKey(30), -1);
    }

    void keyPressEndsTheWait() {
        // Each entry holds the Qt key, the character to type (0 if none) and the code waitKey must
        // return. Escape gives 27 and Return gives 13.
        const struct {
            int qtKey;
            char text;
            int code;
        } keys[] = {{Qt::Key_A, 'a', 'a'},
                    {Qt::Key_Q, 'q', 'q'},
                    {Qt::Key_Escape, 0, 27},
                    {Qt::Key_Return, 0, 13}};
        picture::imshow("contrast", sample());
        for (const auto& k : keys) {
            // The timer fires inside waitKey(0)'s event loop, while k still names this iteration's
            // entry.
            QTimer::singleShot(30, [&] {
                QWidget* w = windowNamed("contrast");
                QVERIFY(w);
                if (k.text)
                    QTest::keyClick(w, k.text);
                else
                    QTest::keyClick(w, static_cast<Qt::Key>(k.qtKey));
            });
            QCOMPARE(picture::waitKey(0), k.code);
        }
    }

    // Painted in bands: every row of a picture larger than a band comes out as shown.
    void paintsEveryRowOfALargePicture() {
        // Each row gets its own colour from r. For example, row 300 gives (44, 52, 100), since
        // 2100 % 256 is 52 and 300 / 256 is 1.
        cv::Mat img(301, 700, CV_8UC3);
        for (int r = 0; r < img.rows; ++r)
            img.row(r).setTo(cv::Scalar(r % 256, (r * 7) % 256, r / 256 * 100));
        picture::imshow("maze", img);
        QWidget* w = windowNamed("maze");
        QVERIFY(w);
        // Converting the grab to BGR888 lets its bytes be wrapped as a CV_8UC3 Mat. bytesPerLine
        // is used as the step, so row padding is skipped.
        const QImage painted = w->grab().toImage().convertToFormat(QImage::Format_BGR888);
        QCOMPARE(painted.size(), QSize(700, 301));
        const cv::Mat got(painted.height(), painted.width(), CV_8UC3,
                          const_cast<uchar*>(painted.constBits()),
                          static_cast<size_t>(painted.bytesPerLine()));
        // An infinity norm of 0 means no channel of any pixel differs.
        QCOMPARE(cv::norm(got, img, cv::NORM_INF), 0.0);
    }

    void wakeEndsAWaitFromAnotherThread() {
        picture::imshow("maze", sample());
        QElapsedTimer clock;
        clock.start();
        // Wakes the main thread 50 ms into a 60 s wait.
        std::thread t([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            picture::wakeWaitKey();
        });
        QCOMPARE(picture::waitKey(60000), -1);
        t.join();
        // Finishing well under the timeout shows the wake ended the wait, not the clock.
        QVERIFY(clock.elapsed() < 30000);

        picture::wakeWaitKey();  // before the wait: the next wait ends, once
        clock.restart();
        QCOMPARE(picture::waitKey(60000), -1);
        QVERIFY(clock.elapsed() < 30000);
    }

    void closedWindowEndsAnEndlessWait() {
        picture::imshow("Central", sample());
        // Closing the only window ends the endless wait with -1, and the module forgets the name.
        QTimer::singleShot(30, [] { windowNamed("Central")->close(); });
        QCOMPARE(picture::waitKey(0), -1);
        QVERIFY(!picture::windowExists("Central"));
    }

    void endlessWaitWithoutWindowsReturnsAtOnce() {
        // Holds because cleanup destroyed the windows of earlier tests.
        QVERIFY(picture::windowNames().empty());
        QCOMPARE(picture::waitKey(0), -1);
    }

    void destroyAllClosesEveryWindow() {
        for (const char* n : {"Central", "Right", "Left"}) picture::imshow(n, sample());
        QCOMPARE(picture::windowNames().size(), size_t(3));
        picture::destroyAllWindows();
        // Lets the closes take effect before the widgets are looked up.
        QTest::qWait(30);
        QVERIFY(picture::windowNames().empty());
        QVERIFY(!windowNamed("Right"));
        picture::destroyWindow("not there");  // no failure
    }

    void otherWindowsTakeNoInputDuringAWait() {
        QPushButton button("press");
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] { ++clicks; });

        picture::imshow("maze", sample());
        // Clicks 20 ms into the 150 ms wait. The count must stay 0 because input to other windows
        // is blocked meanwhile.
        QTimer::singleShot(20, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
        picture::waitKey(150);
        QCOMPARE(clicks, 0);

        // Once the wait has ended, the same click reaches the button.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void showFromAnotherThreadLandsOnTheGuiThread() {
        // imshow is called off the GUI thread, so the window appears only when the event loop
        // handles it. Hence the polling QTRY checks.
        std::thread t([] { picture::imshow("robot", sample()); });
        t.join();
        QTRY_VERIFY(picture::windowExists("robot"));
        QTRY_VERIFY(windowNamed("robot") != nullptr);
    }

    void rejectsPicturesItCannotShow() {
        // An empty Mat and a two-channel Mat must each throw invalid_argument, and neither may
        // leave a window named x behind.
        for (const cv::Mat& bad : {cv::Mat(), cv::Mat(4, 4, CV_8UC2)}) {
            bool thrown = false;
            try {
                picture::imshow("x", bad);
            } catch (const std::invalid_argument&) {
                thrown = true;
            }
            QVERIFY(thrown);
        }
        QVERIFY(!picture::windowExists("x"));
    }
};

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
