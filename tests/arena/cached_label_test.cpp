// Labels painted from cached pieces show, pixel for pixel, what the label paints itself: on
// the screen and in a picture, for texts of the cached characters and of others, under a
// style sheet and without one; labels that do not qualify are left alone.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "cached_label.h"

namespace {

// Builds a shown top-level widget holding one centred, fixed-size, opaque label that starts as
// "0.000"; the layout reparents the label into the window, so destroying `window` destroys `label`
// too.
struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* label = new QLabel(QStringLiteral("0.000"));

    Window(const QString& style_sheet, const QFont& font, QFrame::Shape shape, int line_width) {
        window->setStyleSheet(style_sheet);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(label);
        label->setFont(font);
        label->setFrameShape(shape);
        label->setFrameShadow(QFrame::Sunken);
        label->setLineWidth(line_width);
        label->setAlignment(Qt::AlignCenter);
        // A fixed size keeps every grab at 180 by 44 pixels, so images taken before and after the
        // cache is removed can be compared directly.
        label->setFixedSize(180, 44);
        QPalette palette = label->palette();
        // The label's own background role gets a colour and, with auto-fill on, the label paints
        // its whole rectangle; labels_that_do_not_qualify shows that without auto-fill no cache is
        // made.
        palette.setColor(label->backgroundRole(), QColor(235, 240, 228));
        label->setPalette(palette);
        label->setAutoFillBackground(true);
        window->resize(260, 120);
        window->show();
    }

    // The label as the screen shows it, once painted: two grabs a while apart agree.
    QImage on_screen() const {
        // Grabs the label's rectangle from the primary screen every 30 ms, at most 50 times (about
        // 1.5 s), and stops once two successive grabs are equal; the first grab is compared with
        // an empty image, and if the pixels never settle the last grab is returned.
        QImage last;
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(30);
            const QPoint at = label->mapTo(window.get(), QPoint(0, 0));
            const QImage now =
                QGuiApplication::primaryScreen()
                    ->grabWindow(window->winId(), at.x(), at.y(), label->width(), label->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            if (now == last) break;
            last = now;
        }
        return last;
    }
    QImage in_picture() const { return label->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Digit strings with point, minus and colon, next to texts with letters, CJK characters and a
// blank, and the empty text.
const QStringList texts = {"0.000", "1.250", "59.990", "600.000", "-0.01", "123456.789",
                           "8-8.8", "inf", "计时 1.5", "12:30", ""};

}  // namespace

class CachedLabelTest : public QObject {
    Q_OBJECT

private slots:
    void shows_the_labels_own_pixels_data();
    void shows_the_labels_own_pixels();
    void labels_that_do_not_qualify();
    void a_new_font_ends_the_cache();
};

// Three rows vary style sheet, font, frame shape and line width; the shape travels through the
// table as an int and is cast back in the test.
void CachedLabelTest::shows_the_labels_own_pixels_data() {
    QTest::addColumn<QString>("style_sheet");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("line_width");
    QFont big = QApplication::font();
    big.setPointSize(20);
    big.setBold(true);
    QFont twelve = QApplication::font();
    twelve.setPointSize(12);
    // As in the station's window: a style sheet for another kind of widget, a box frame.
    QTest::newRow("window style sheet") << "QPushButton:enabled {background:red;}" << twelve
                                        << int(QFrame::Box) << 1;
    QTest::newRow("no style sheet") << "" << big << int(QFrame::Panel) << 2;
    QTest::newRow("label colour") << "QLabel { color: rgb(0, 90, 200); }" << twelve
                                  << int(QFrame::Box) << 3;
}

void CachedLabelTest::shows_the_labels_own_pixels() {
    QFETCH(QString, style_sheet);
    QFETCH(QFont, font);
    QFETCH(int, shape);
    QFETCH(int, line_width);
    Window w(style_sheet, font, QFrame::Shape(shape), line_width);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // A QPointer turns null once the cache object is deleted, which the loop relies on when it
    // deletes and remakes it.
    QPointer<QObject> cache = station::paint_label_from_cache(w.label);
    QVERIFY(cache);
    QCOMPARE(station::label_cache_of(w.label), cache.data());
    QCOMPARE(station::paint_label_from_cache(w.label), cache.data());  // one cache
    for (const QString& text : texts) {
        w.label->setText(text);
        const QImage screen = w.on_screen(), picture = w.in_picture();
        // Deleting the cache object detaches it from the label, so the grabs that follow show what
        // the label paints by itself.
        delete cache;
        QVERIFY(!station::label_cache_of(w.label));
        QVERIFY2(w.on_screen() == screen, qPrintable(text));
        QVERIFY2(w.in_picture() == picture, qPrintable(text));
        // Beyond matching their own earlier grabs, the self-painted screen must equal the cached
        // picture, so screen and picture agree with each other too.
        QVERIFY2(w.on_screen() == picture, qPrintable(text));
        cache = station::paint_label_from_cache(w.label);
        QVERIFY(cache);
    }
}

// Each of three settings alone keeps a label out: non-centred alignment, word wrap, and no
// background fill; each step restores the previous setting first, so only one differs at a time.
void CachedLabelTest::labels_that_do_not_qualify() {
    Window w("", QApplication::font(), QFrame::Box, 1);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(!station::paint_label_from_cache(w.label));
    w.label->setAlignment(Qt::AlignCenter);
    w.label->setWordWrap(true);
    QVERIFY(!station::paint_label_from_cache(w.label));
    w.label->setWordWrap(false);
    w.label->setAutoFillBackground(false);  // see-through: what lies behind shows
    QVERIFY(!station::paint_label_from_cache(w.label));
    QVERIFY(!station::label_cache_of(w.label));
    QVERIFY(!w.label->testAttribute(Qt::WA_OpaquePaintEvent));
}

void CachedLabelTest::a_new_font_ends_the_cache() {
    Window w("", QApplication::font(), QFrame::Box, 1);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QPointer<QObject> cache = station::paint_label_from_cache(w.label);
    QVERIFY(cache);
    QFont font = w.label->font();
    font.setPointSize(font.pointSize() + 7);
    w.label->setFont(font);
    // QTRY waits through the event loop, since the cache may end only after the font change has
    // been delivered.
    QTRY_VERIFY(!cache);
    QVERIFY(!w.label->testAttribute(Qt::WA_OpaquePaintEvent));
    w.label->setText("42.125");
    const QImage own = w.on_screen();
    QCOMPARE(w.in_picture(), own);
    QVERIFY(own != QImage(own.size(), own.format()));
}

// Makes the application object and runs every private slot in order, each _data slot before its
// test.
QTEST_MAIN(CachedLabelTest)
#include "cached_label_test.moc"
