// Where a window or a box goes on the screens: its forms' place and size where the screen leaves
// room, else moved in and made smaller, clear of the station's window where the screen leaves
// room for that; a box clear of the contest buttons first, then of the clock's labels, then of
// the rest, on the screens' free areas, as near as that allows to where it was wanted.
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
        const QRect r = screens::place_clear_of(c.wanted, {c.available}, {c.keep_clear}, QSize(),
                                                c.keep_aspect);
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
            const QRect r = screens::place_clear_of(viewer, {screen}, {window}, QSize(), true);
            EXPECT_TRUE(screen.contains(r)) << x << ": " << r;
            EXPECT_FALSE(r.intersects(window)) << x << ": " << r;
            EXPECT_LE(std::abs(r.width() * viewer.height() - r.height() * viewer.width()),
                      viewer.width() + viewer.height())
                << x << ": " << r;
        }
    }
}

// Where a box of a fixed size goes.
QPoint box_place(const QSize& box, const QPoint& wanted, const std::vector<QRect>& areas,
                 const std::vector<QRect>& keep_clear) {
    return screens::place_clear_of(QRect(wanted, box), areas, keep_clear, box).topLeft();
}

struct BoxCase {
    const char* what;
    QSize box;
    QPoint wanted;
    QRect available;
    QRect buttons, labels;
    QPoint place;
};

TEST(BoxPlace, ClearOfTheButtonsThenTheLabelsOnTheScreen) {
    // The station's window at (1270, 0) on a 1920x1080 screen: its contest buttons and clock.
    const QRect screen(0, 0, 1920, 1080), buttons(1717, 413, 166, 163), labels(1717, 133, 166, 331);
    const BoxCase cases[] = {
        {"centred over the window it would cover the buttons: beside them", QSize(500, 212),
         QPoint(1340, 394), screen, buttons, labels, QPoint(1217, 394)},
        {"covering nothing where it is wanted: stays", QSize(300, 100), QPoint(100, 100), screen,
         buttons, labels, QPoint(100, 100)},
        {"partly off the screen: moved in", QSize(400, 200), QPoint(1700, 950), screen, QRect(),
         QRect(), QPoint(1520, 880)},
        {"no room clear of both: over the labels, not the buttons", QSize(300, 150), QPoint(50, 75),
         QRect(0, 0, 400, 300), QRect(0, 200, 400, 100), QRect(0, 0, 400, 200), QPoint(50, 50)},
        {"larger than the screen: its top-left corner", QSize(2000, 1200), QPoint(-300, 40), screen,
         buttons, labels, QPoint(0, 0)},
        {"on a second screen to the right: below the buttons, inside that screen", QSize(400, 200),
         QPoint(3100, 500), QRect(1920, 0, 1280, 1024), QRect(2700, 450, 200, 150),
         QRect(2700, 100, 200, 350), QPoint(2800, 600)},
    };
    for (const BoxCase& c : cases) {
        const QPoint at = box_place(c.box, c.wanted, {c.available}, {c.buttons, c.labels});
        EXPECT_EQ(at, c.place) << c.what << ": at " << at.x() << ", " << at.y();
    }
}

// Past the buttons and the labels, the rest of the window: a box goes beside it where the screen
// leaves room, and over it, clear of the grid, where it does not.
TEST(BoxPlace, BesideTheWindowWhereTheScreenLeavesRoom) {
    const QRect screen(0, 0, 1920, 1080), buttons(1717, 413, 166, 163), labels(1717, 133, 166, 331);
    const QSize box(500, 212);
    const QPoint wanted(1340, 394);
    EXPECT_EQ(box_place(box, wanted, {screen}, {buttons, labels, QRect(1270, 0, 650, 1000)}),
              QPoint(770, 394));
    // A window that fills the screen: over it, beside the grid.
    EXPECT_EQ(box_place(box, wanted, {screen}, {buttons, labels, screen}), QPoint(1217, 394));
}

// Whatever the window's place on the screen, a box that fits beside the grid never covers it.
TEST(BoxPlace, NeverOverTheGridWhereTheScreenLeavesRoom) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize box(500, 212);
    for (int x = -400; x <= 1800; x += 50) {
        for (int y = 0; y <= 600; y += 50) {
            const QRect labels(x + 447, y + 133, 166, 331), buttons(x + 447, y + 413, 166, 163);
            const QPoint wanted(x + 70, y + 394);
            const QRect placed(box_place(box, wanted, {screen}, {buttons, labels}), box);
            EXPECT_TRUE(screen.contains(placed)) << x << ", " << y;
            EXPECT_FALSE(placed.intersects(buttons)) << x << ", " << y;
            EXPECT_FALSE(placed.intersects(labels)) << x << ", " << y;
        }
    }
}

// The other open boxes count before the rest of the window: on a small screen whose only place
// of least cover over the window is taken by a box, the next box goes clear of that box.
TEST(BoxPlace, ClearOfTheOtherBoxesBeforeTheWindow) {
    const QRect screen(0, 0, 800, 600), window(160, 0, 640, 500);
    const QRect buttons(607, 300, 166, 150), labels(607, 50, 166, 250);
    const QSize box(300, 150);
    const QPoint wanted(330, 175);
    const QRect first(box_place(box, wanted, {screen}, {buttons, labels, QRect(), window}), box);
    EXPECT_EQ(first.topLeft(), QPoint(0, 450));
    const QRect second(box_place(box, wanted, {screen}, {buttons, labels, first, window}), box);
    EXPECT_FALSE(second.intersects(first)) << second.x() << ", " << second.y();
    EXPECT_FALSE(second.intersects(buttons) || second.intersects(labels));
}

// Every screen of the desktop is tried: a window that fills its own screen leaves the box room
// on the next one, where it goes as near as it can to where it was wanted.
TEST(BoxPlace, EveryScreenIsTried) {
    const QRect own(0, 0, 800, 600), next(800, 0, 1280, 1024);
    const QRect buttons(607, 300, 166, 150), labels(607, 50, 166, 250);
    const QSize box(300, 150);
    const QPoint wanted(250, 225);
    EXPECT_EQ(box_place(box, wanted, {own, next}, {buttons, labels, QRect(), own}),
              QPoint(800, 225));
    // Alone, its own screen: over the window, clear of the grid.
    const QRect alone(box_place(box, wanted, {own}, {buttons, labels, QRect(), own}), box);
    EXPECT_TRUE(own.contains(alone));
    EXPECT_FALSE(alone.intersects(buttons) || alone.intersects(labels));
}

}  // namespace
