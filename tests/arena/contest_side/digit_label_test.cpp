// Labels that paint their digits laid out once show, pixel for pixel, what the label paints
// itself, for texts of digits and of other characters, under a style sheet and without one,
// filled and see-through; labels that do not qualify are left alone, and a font whose spacing
// the digits drawn one by one would not show is declined.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "contest_side/digit_label.h"

namespace {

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
        label->setTextFormat(Qt::PlainText);
        label->setFixedSize(180, 44);
        QPalette palette = label->palette();
        palette.setColor(label->backgroundRole(), QColor(235, 240, 228));
        label->setPalette(palette);
        label->setAutoFillBackground(true);
        window->resize(260, 120);
        window->show();
    }

    QImage in_picture() const {
        return label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

const QStringList texts = {"0.000", "1.250", "59.990",   "600.000", "-0.01", "123456.789",
                           "8-8.8", "inf",   "计时 1.5", "12:30",   ""};

}  // namespace

class DigitLabelTest : public QObject {
    Q_OBJECT

private slots:
    void shows_the_labels_own_pixels_data();
    void shows_the_labels_own_pixels();
    void labels_that_do_not_qualify();
    void spaced_fonts_keep_the_labels_own_pixels_data();
    void spaced_fonts_keep_the_labels_own_pixels();
    void a_new_font_ends_the_painter();
};

void DigitLabelTest::shows_the_labels_own_pixels_data() {
    QTest::addColumn<QString>("style_sheet");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("line_width");
    QTest::addColumn<bool>("filled");
    QFont big = QApplication::font();
    big.setPointSize(20);
    big.setBold(true);
    QFont twelve = QApplication::font();
    twelve.setPointSize(12);
    // As in the station's window: a style sheet for another kind of widget, a box frame.
    QTest::newRow("window style sheet")
        << "QPushButton:enabled {background:red;}" << twelve << int(QFrame::Box) << 1 << true;
    QTest::newRow("no style sheet") << "" << big << int(QFrame::Panel) << 2 << true;
    QTest::newRow("label colour") << "QLabel { color: rgb(0, 90, 200); }" << twelve
                                  << int(QFrame::Box) << 3 << true;
    QTest::newRow("see-through") << "QWidget { background: rgb(88, 144, 199); }" << twelve
                                 << int(QFrame::Box) << 1 << false;
}

void DigitLabelTest::shows_the_labels_own_pixels() {
    QFETCH(QString, style_sheet);
    QFETCH(QFont, font);
    QFETCH(int, shape);
    QFETCH(int, line_width);
    QFETCH(bool, filled);
    Window w(style_sheet, font, QFrame::Shape(shape), line_width);
    w.label->setAutoFillBackground(filled);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QPointer<QObject> painter = station::paint_digits_laid_out_once(w.label);
    QVERIFY(painter);
    QCOMPARE(station::digit_painter_of(w.label), painter.data());
    QCOMPARE(station::paint_digits_laid_out_once(w.label), painter.data());  // one painter
    // (Pictures, not the screen: the tests' windows share one screen and may cover this one.)
    for (const QString& text : texts) {
        w.label->setText(text);
        const QImage from_digits = w.in_picture();
        delete painter;
        QVERIFY(!station::digit_painter_of(w.label));
        QVERIFY2(w.in_picture() == from_digits, qPrintable(text));
        painter = station::paint_digits_laid_out_once(w.label);
        QVERIFY(painter);
    }
}

void DigitLabelTest::labels_that_do_not_qualify() {
    Window w("", QApplication::font(), QFrame::Box, 1);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(!station::paint_digits_laid_out_once(w.label));
    w.label->setAlignment(Qt::AlignCenter);
    w.label->setWordWrap(true);
    QVERIFY(!station::paint_digits_laid_out_once(w.label));
    w.label->setWordWrap(false);
    w.label->setTextFormat(Qt::AutoText);  // a text that may be rich text
    QVERIFY(!station::paint_digits_laid_out_once(w.label));
    QVERIFY(!station::digit_painter_of(w.label));
}

void DigitLabelTest::spaced_fonts_keep_the_labels_own_pixels_data() {
    QTest::addColumn<int>("spacing_type");
    QTest::addColumn<double>("spacing");
    QTest::newRow("3 px more") << int(QFont::AbsoluteSpacing) << 3.0;
    QTest::newRow("1.5 px less") << int(QFont::AbsoluteSpacing) << -1.5;
    QTest::newRow("150 %") << int(QFont::PercentageSpacing) << 150.0;
    QTest::newRow("80 %") << int(QFont::PercentageSpacing) << 80.0;
}

// Letter spacing moves every character after the first: the label either declines the
// painter or shows, with it, exactly what it paints itself.
void DigitLabelTest::spaced_fonts_keep_the_labels_own_pixels() {
    QFETCH(int, spacing_type);
    QFETCH(double, spacing);
    QFont font = QApplication::font();
    font.setPointSize(14);
    font.setLetterSpacing(QFont::SpacingType(spacing_type), spacing);
    Window w("", font, QFrame::Box, 1);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    for (const QString& text : texts) {
        w.label->setText(text);
        const QImage own = w.in_picture();
        QPointer<QObject> painter = station::paint_digits_laid_out_once(w.label);
        if (!painter) continue;
        QVERIFY2(w.in_picture() == own, qPrintable(text));
        delete painter;
    }
}

void DigitLabelTest::a_new_font_ends_the_painter() {
    Window w("", QApplication::font(), QFrame::Box, 1);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QPointer<QObject> painter = station::paint_digits_laid_out_once(w.label);
    QVERIFY(painter);
    QFont font = w.label->font();
    font.setPointSize(font.pointSize() + 7);
    w.label->setFont(font);
    QTRY_VERIFY(!painter);
    QVERIFY(!station::digit_painter_of(w.label));
}

QTEST_MAIN(DigitLabelTest)
#include "digit_label_test.moc"
