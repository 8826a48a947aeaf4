// Where a window goes on a screen: its forms' place and size where the screen leaves room, else
// moved in and made smaller, clear of the station's window where the screen leaves room for that.
#include "screens/screen_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

// For the failure messages: found beside QRect, in the global namespace.
std::ostream& operator<<(std::ostream& out, const QRect& r) {
    return out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

struct FitCase {
    const char* what;
    QRect wanted, available;
    QSize minimum;
    QRect fitted;
};

TEST(ScreenFit, TheFormsPlaceWhereItFitsElseMovedInAndSmaller) {
    const QRect full_hd(0, 0, 1920, 1080), laptop(0, 0, 1366, 768), wide(0, 0, 1280, 800);
    const FitCase cases[] = {
        {"the main window on 1920x1080: unchanged", QRect(1270, 0, 640, 1000), full_hd, QSize(),
         QRect(1270, 0, 640, 1000)},
        {"the main window on 1366x768: at the right edge, as high as the screen",
         QRect(1270, 0, 655, 1000), laptop, QSize(), QRect(711, 0, 655, 768)},
        {"the installer on 1366x768: moved left", QRect(500, 200, 960, 539), laptop,
         QSize(960, 500), QRect(406, 200, 960, 539)},
        {"the installer on 1280x800", QRect(500, 200, 960, 539), wide, QSize(960, 500),
         QRect(320, 200, 960, 539)},
        {"a panel at the top: below it", QRect(100, 0, 300, 200), QRect(0, 32, 1366, 736), QSize(),
         QRect(100, 32, 300, 200)},
        {"a second screen to the right: inside it", QRect(1800, 900, 640, 1000),
         QRect(1920, 0, 1280, 1024), QSize(), QRect(1920, 24, 640, 1000)},
        {"wider than the screen and its minimum: at the left edge, moved in below",
         QRect(500, 500, 960, 539), QRect(0, 0, 800, 600), QSize(960, 500), QRect(0, 61, 960, 539)},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(screens::fit(c.wanted, c.available, c.minimum), c.fitted) << c.what;
}

struct ClearCase {
    const char* what;
    QRect wanted, available, keep_clear;
    bool keep_aspect;
    QRect fitted;
};

TEST(ScreenFit, ClearOfTheStationWindowWhereTheScreenLeavesRoom) {
    const QRect full_hd(0, 0, 1920, 1080), laptop(0, 0, 1366, 768), wide(0, 0, 1280, 800);
    const QRect overhead(0, 0, 1000, 1000), robot(850, 0, 320, 240);
    const ClearCase cases[] = {
        {"the overhead viewer on 1920x1080: unchanged", overhead, full_hd,
         QRect(1270, 0, 640, 1000), true, overhead},
        {"the robot viewer on 1920x1080: unchanged", robot, full_hd, QRect(1270, 0, 640, 1000),
         true, robot},
        {"the overhead viewer on 1366x768: left of the window, scaled down", overhead, laptop,
         QRect(711, 0, 655, 768), true, QRect(0, 0, 711, 711)},
        {"the overhead viewer on 1280x800", overhead, wide, QRect(625, 0, 655, 800), true,
         QRect(0, 0, 625, 625)},
        {"the robot viewer on 1366x768: moved left of the window, at its size", robot, laptop,
         QRect(711, 0, 655, 768), true, QRect(391, 0, 320, 240)},
        {"a window that the user moved left: the viewer goes right of it", robot, laptop,
         QRect(0, 0, 655, 768), true, QRect(850, 0, 320, 240)},
        {"more room below than beside: below", QRect(0, 0, 400, 400), QRect(0, 0, 800, 1000),
         QRect(200, 0, 600, 300), true, QRect(0, 300, 400, 400)},
        {"a dialog over the window on 1366x768: beside it", QRect(800, 300, 450, 281), laptop,
         QRect(711, 0, 655, 768), false, QRect(261, 300, 450, 281)},
        {"no room beside the window: over it, on the screen", QRect(900, 100, 400, 300),
         QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), false, QRect(400, 100, 400, 300)},
        {"clear of the window but off the screen: moved in only", QRect(1100, 600, 400, 300),
         laptop, QRect(0, 0, 640, 768), false, QRect(966, 468, 400, 300)},
    };
    for (const ClearCase& c : cases) {
        const QRect r =
            screens::fit_clear_of(c.wanted, c.available, c.keep_clear, QSize(), c.keep_aspect);
        EXPECT_EQ(r, c.fitted) << c.what;
        EXPECT_TRUE(c.available.contains(r)) << c.what;
    }
}

// Whatever the window's place, a viewer that the screen leaves room for beside it covers none of
// it, keeps its ratio and lies on the screen.
TEST(ScreenFit, AViewerNeverCoversTheWindowWhereThereIsRoom) {
    const QRect screen(0, 0, 1366, 768);
    for (int x = 0; x <= 1366 - 655; x += 37) {
        const QRect window(x, 0, 655, 768);
        for (const QRect& viewer : {QRect(0, 0, 1000, 1000), QRect(850, 0, 320, 240)}) {
            const QRect r = screens::fit_clear_of(viewer, screen, window, QSize(), true);
            EXPECT_TRUE(screen.contains(r)) << x << ": " << r;
            EXPECT_FALSE(r.intersects(window)) << x << ": " << r;
            EXPECT_LE(std::abs(r.width() * viewer.height() - r.height() * viewer.width()),
                      viewer.width() + viewer.height())
                << x << ": " << r;
        }
    }
}

}  // namespace
