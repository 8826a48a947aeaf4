// Where a box that the station opens by itself goes: clear of the contest buttons first, then
// of the clock's labels, inside the screen's free area, as near as that allows to where it
// was wanted.
#include "menus/notice_place.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* what;
    QSize box;
    QPoint wanted;
    QRect available;
    QRect buttons, labels;
    QPoint place;
};

TEST(NoticePlace, ClearOfTheButtonsThenTheLabelsOnTheScreen) {
    // The station's window at (1270, 0) on a 1920x1080 screen: its contest buttons and clock.
    const QRect screen(0, 0, 1920, 1080), buttons(1717, 413, 166, 163), labels(1717, 133, 166, 331);
    const Case cases[] = {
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
    for (const Case& c : cases) {
        const QPoint at =
            station::notice_place(c.box, c.wanted, c.available, {c.buttons, c.labels});
        EXPECT_EQ(at, c.place) << c.what << ": at " << at.x() << ", " << at.y();
    }
}

// Past the buttons and the labels, the rest of the window: a box goes beside it where the screen
// leaves room, and over it, clear of the grid, where it does not.
TEST(NoticePlace, BesideTheWindowWhereTheScreenLeavesRoom) {
    const QRect screen(0, 0, 1920, 1080), buttons(1717, 413, 166, 163), labels(1717, 133, 166, 331);
    const QSize box(500, 212);
    const QPoint wanted(1340, 394);
    EXPECT_EQ(
        station::notice_place(box, wanted, screen, {buttons, labels, QRect(1270, 0, 650, 1000)}),
        QPoint(770, 394));
    // A window that fills the screen: over it, beside the grid.
    EXPECT_EQ(station::notice_place(box, wanted, screen, {buttons, labels, screen}),
              QPoint(1217, 394));
}

// Whatever the window's place on the screen, a box that fits beside the grid never covers it.
TEST(NoticePlace, NeverOverTheGridWhereTheScreenLeavesRoom) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize box(500, 212);
    for (int x = -400; x <= 1800; x += 50) {
        for (int y = 0; y <= 600; y += 50) {
            const QRect labels(x + 447, y + 133, 166, 331), buttons(x + 447, y + 413, 166, 163);
            const QPoint wanted(x + 70, y + 394);
            const QRect placed(station::notice_place(box, wanted, screen, {buttons, labels}), box);
            EXPECT_TRUE(screen.contains(placed)) << x << ", " << y;
            EXPECT_FALSE(placed.intersects(buttons)) << x << ", " << y;
            EXPECT_FALSE(placed.intersects(labels)) << x << ", " << y;
        }
    }
}

// The other open boxes count before the rest of the window: on a small screen whose only place
// of least cover over the window is taken by a box, the next box goes clear of that box.
TEST(NoticePlace, ClearOfTheOtherBoxesBeforeTheWindow) {
    const QRect screen(0, 0, 800, 600), window(160, 0, 640, 500);
    const QRect buttons(607, 300, 166, 150), labels(607, 50, 166, 250);
    const QSize box(300, 150);
    const QPoint wanted(330, 175);
    const QRect first(
        station::notice_place(box, wanted, screen, {buttons, labels, QRect(), window}), box);
    EXPECT_EQ(first.topLeft(), QPoint(0, 450));
    const QRect second(station::notice_place(box, wanted, screen, {buttons, labels, first, window}),
                       box);
    EXPECT_FALSE(second.intersects(first)) << second.x() << ", " << second.y();
    EXPECT_FALSE(second.intersects(buttons) || second.intersects(labels));
}

// Every screen of the desktop is tried: a window that fills its own screen leaves the box room
// on the next one, where it goes as near as it can to where it was wanted.
TEST(NoticePlace, EveryScreenIsTried) {
    const QRect own(0, 0, 800, 600), next(800, 0, 1280, 1024);
    const QRect buttons(607, 300, 166, 150), labels(607, 50, 166, 250);
    const QSize box(300, 150);
    const QPoint wanted(250, 225);
    EXPECT_EQ(station::notice_place(box, wanted, std::vector<QRect>{own, next},
                                    {buttons, labels, QRect(), own}),
              QPoint(800, 225));
    // Alone, its own screen: over the window, clear of the grid.
    const QRect alone(station::notice_place(box, wanted, own, {buttons, labels, QRect(), own}),
                      box);
    EXPECT_TRUE(own.contains(alone));
    EXPECT_FALSE(alone.intersects(buttons) || alone.intersects(labels));
}

}  // namespace
