// Maze pictures in their picture windows (needs a display: runs under xvfb-run).

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <stdexcept>

#include "maze/display.h"
#include "maze/worldbuild.h"
#include "picture/picture.h"
#include "test_files.h"

namespace {

// The path is relative to ARENA_SOURCE_DIR and is resolved through source_path.
const std::string kMaze = "mazes/88.ZLN";

// Returns the first visible top-level widget whose title matches the name, or nullptr when none
// does.
QWidget* windowNamed(const std::string& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromStdString(name)) return w;
    return nullptr;
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    // Size and type are compared first because cv::norm needs matching matrices; an infinity norm
    // of zero means identical pixels.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

int green_pixels(const cv::Mat& img) {
    cv::Mat mask;
    // Equal lower and upper bounds match only exact pure green.
    cv::inRange(img, cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0), mask);
    return cv::countNonZero(mask);
}

bool green_square_at(const cv::Mat& img, int row0, int col0) {
    cv::Mat mask;
    cv::inRange(img(cv::Rect(col0, row0, 30, 30)), cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0),
                mask);
    // The square is 30 by 30, so 900 matching pixels means it is complete.
    return cv::countNonZero(mask) == 900;
}

// Qt 6.2 has no QVERIFY_THROWS_EXCEPTION.
template <typename E, typename F>
bool throws(F&& f) {
    try {
        f();
    } catch (const E&) {
        return true;
    }
    return false;
}

void save_screenshot(QWidget* w, const char* name) {
    const char* dir = std::getenv("ARENA_ARTIFACTS_DIR");
    // The screenshot is saved only when ARENA_ARTIFACTS_DIR is set and the window was found.
    if (w && dir) w->grab().save(QString(dir) + "/" + name);
}

}  // namespace

class MazeWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup after each slot. The short wait lets the destroyed windows' events be
    // processed before the next slot starts.
    void cleanup() {
        picture::destroyAllWindows();
        QTest::qWait(20);
    }

    void drawMazeShowsTheMazeAtTheCorner() {
        display::Display d(maze_test::source_path(kMaze));
        const maze::MazeGrid grid = d.wallinfo();
        const cv::Mat shown = d.draw_maze(grid);
        QVERIFY(same(shown, d.img));
        QVERIFY(same(picture::windowImage("maze"), shown));
        int x = -1, y = -1;
        QVERIFY(picture::windowPosition("maze", x, y));
        QCOMPARE(x, 10);
        QCOMPARE(y, 10);
        QVERIFY(!picture::windowExists("scorers"));
        // Borders of a contest maze are closed.
        QCOMPARE(cv::countNonZero(shown(cv::Rect(0, 0, 970, 10)).reshape(1)), 970 * 10);
        QVERIFY(QTest::qWaitForWindowExposed(windowNamed("maze")));
        QCOMPARE(windowNamed("maze")->size(), QSize(970, 970));
    }

    void scoringPointsAreGreenSquaresOfTheLatestCall() {
        display::Display d(maze_test::source_path(kMaze));
        const maze::MazeGrid grid = d.wallinfo();
        // (0, 1) appears twice but paints the same square, so three distinct squares give 2700
        // green pixels. (7, 7) lands at row 920 - 420 = 500 and column 20 + 420 = 440.
        d.draw_maze_scores(grid, {{0, 1}, {15, 15}, {0, 1}, {7, 7}});
        const cv::Mat first = picture::windowImage("scorers");
        QVERIFY(green_square_at(first, 860, 20));
        QVERIFY(green_square_at(first, 20, 920));
        QVERIFY(green_square_at(first, 500, 440));
        QCOMPARE(green_pixels(first), 3 * 900);
        QVERIFY(QTest::qWaitForWindowExposed(windowNamed("scorers")));
        save_screenshot(windowNamed("scorers"), "maze_scorers.png");

        // Only one square remains after this call, so each call starts from a fresh picture
        // instead of adding to the previous one.
        d.draw_maze_scores(grid, {{0, 0}});
        const cv::Mat second = picture::windowImage("scorers");
        QVERIFY(green_square_at(second, 920, 20));
        QCOMPARE(green_pixels(second), 900);
        int x = -1, y = -1;
        QVERIFY(picture::windowPosition("scorers", x, y));
        QCOMPARE(x, 10);
        QCOMPARE(y, 10);
    }

    void failedDrawingLeavesTheWindowAsItWas() {
        display::Display d(maze_test::source_path(kMaze));
        const maze::MazeGrid grid = d.wallinfo();
        d.draw_maze_scores(grid, {{3, 4}});
        const cv::Mat before = picture::windowImage("scorers");

        maze::MazeGrid short_entry = grid;
        short_entry[9][9] = "01";
        // A short entry makes the drawing throw, and the window must still show the earlier
        // picture.
        QVERIFY(throws<std::out_of_range>([&] { d.draw_maze_scores(short_entry, {}); }));
        QVERIFY(same(picture::windowImage("scorers"), before));
        // (1, 1) is painted into d.img before (16, 0) is refused, at row 920 - 60 = 860 = 20 + 60
        // * 14 and column 80. The window, however, keeps the earlier picture.
        QVERIFY(throws<std::out_of_range>([&] { d.draw_maze_scores(grid, {{1, 1}, {16, 0}}); }));
        QVERIFY(same(picture::windowImage("scorers"), before));
        QVERIFY2(green_square_at(d.img, 20 + 60 * 14, 80),
                 "points before the bad one stay painted");
    }

    void standAloneModuleReadsScoringTexts() {
        worldbuild::Display d(maze_test::source_path(kMaze));
        const maze::MazeGrid grid = d.wallinfo();
        // Each accepted text form reads as (3, 4), which is row 680 and column 200.
        for (const char* text : {"(3,4)", "3,4", "((3,4))", "(3, 4)", "(3,4,9)"}) {
            d.draw_maze_scores(grid, {text});
            const cv::Mat shown = picture::windowImage("scorers");
            QVERIFY2(green_square_at(shown, 680, 200), text);
            QCOMPARE(green_pixels(shown), 900);
        }
        d.draw_maze_scores(grid, {});
        QCOMPARE(green_pixels(picture::windowImage("scorers")), 0);
        const cv::Mat before = picture::windowImage("scorers");
        // "(3)" does not parse, so nothing reaches the window; d.img still holds (1, 2) at row 920
        // - 120 = 800 = 20 + 60 * 13.
        QVERIFY(throws<std::invalid_argument>([&] { d.draw_maze_scores(grid, {"(1,2)", "(3)"}); }));
        QVERIFY(same(picture::windowImage("scorers"), before));
        QVERIFY(green_square_at(d.img, 20 + 60 * 13, 80));
    }

    // The stand-alone drawing ends with a key wait that processes window events; the
    // station's drawing hands the picture over and returns without processing any.
    void onlyTheStandAloneDrawingWaits() {
        const maze::MazeGrid grid = display::Display(maze_test::source_path(kMaze)).wallinfo();
        bool fired = false;
        // A zero-delay single shot fires only when events are processed, so it staying unset after
        // draw_maze shows that call processed none.
        QTimer::singleShot(0, [&] { fired = true; });
        display::Display(maze_test::source_path(kMaze)).draw_maze(grid);
        QVERIFY(!fired);
        QTest::qWait(20);
        QVERIFY(fired);

        bool pressed = false;
        // The key press can happen only if events are processed during the stand-alone draw_maze.
        // pressed being true after it returns shows the key wait ran the event loop and ended on
        // the key.
        QTimer::singleShot(10, [&] {
            if (QWidget* w = windowNamed("maze")) {
                QTest::keyClick(w, Qt::Key_A);
                pressed = true;
            }
        });
        worldbuild::Display d(maze_test::source_path(kMaze));
        d.draw_maze(grid);
        QVERIFY(pressed);
        QVERIFY(same(picture::windowImage("maze"), d.img));
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot. The .moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MazeWindowsTest)
#include "maze_windows_test.moc"
