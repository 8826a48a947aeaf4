/*
 * Replaces the text drawing of a centred, one-line, plain-text label with a row of QStaticText
 * glyphs that are prepared once for each digit, '.' and '-'. paint_digits_laid_out_once keeps a
 * DigitPaint child only when sample texts drawn both ways give equal pictures, and then installs
 * it as the label's event filter. A later font or style change deletes it, and its object name
 * lets a later call find it again.
 */
#include "contest_side/digit_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyleOption>

#include <cstdio>

#include "common/guard.h"

namespace station {

namespace {

// The child's object name; a second call on the same label finds this child and returns it instead
// of adding another one.
constexpr const char* painter_name = "station_digit_label_paint";
const QString digits = QStringLiteral("0123456789.-");

// The frame as the label draws it (QFrame's own drawing, protected).
struct FrameDrawing : QFrame {
    // Taking drawFrame's address through a derived class reaches QFrame's protected member, which
    // a direct call through a QFrame pointer may not.
    static void draw(QFrame* frame, QPainter* p) { (frame->*&FrameDrawing::drawFrame)(p); }
};

class DigitPaint : public QObject {
public:
    explicit DigitPaint(QLabel* label) : QObject(label), label_(label) {
        setObjectName(QLatin1String(painter_name));
        const QFontMetricsF metrics(label->font());
        // One unrounded height, ascent plus descent, centres every text vertically.
        height_ = metrics.ascent() + metrics.descent();
        for (QChar c : digits) {
            QStaticText text{QString(c)};
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), label->font());
            // Each character keeps its prepared text and its advance; for "-1", the '1' starts at
            // the advance of '-'.
            glyphs_.insert(c, {text, metrics.horizontalAdvance(c)});
        }
    }

    bool knows(const QString& text) const {
        for (QChar c : text)
            if (!glyphs_.contains(c)) return false;
        return true;
    }

    // The text (of known characters) where the label draws it: inside its frame and margin,
    // centred.
    void paint_text(QPainter& p, const QString& text) const {
        qreal width = 0;
        for (QChar c : text) width += glyphs_[c].second;
        const int m = label_->margin();
        const QRect area = label_->contentsRect().adjusted(m, m, -m, -m);
        QStyleOption option;
        option.initFrom(label_);
        p.setPen(QPen(option.palette.brush(label_->foregroundRole()), p.pen().widthF()));
        // A text wider or taller than the area is clipped to the area.
        if (width > area.width() || height_ > area.height()) p.setClipRect(area, Qt::IntersectClip);
        // With an area 100 wide at x 10 and a text 40 wide, the first glyph starts at 10 + (100 −
        // 40) / 2 = 40.
        QPointF at(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height_) / 2);
        for (QChar c : text) {
            const auto& glyph = *glyphs_.constFind(c);
            p.drawStaticText(at, glyph.first);
            at.rx() += glyph.second;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != label_) return false;
        // The glyphs were prepared for the old font, so the painter removes itself and the event
        // still reaches the label.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            deleteLater();  // the label paints itself from now on
        } else if (event->type() == QEvent::Paint && label_->isEnabled() && knows(label_->text())) {
            QPainter p(label_);
            FrameDrawing::draw(label_, &p);
            paint_text(p, label_->text());
            return true;
        }
        return false;
    }

private:
    QLabel* label_;
    qreal height_ = 0;
    QHash<QChar, std::pair<QStaticText, qreal>> glyphs_;
};

// `text` alone, drawn as the label's own text drawing draws it or from the digits.
QImage text_picture(const QLabel* label, const DigitPaint& digits_paint, const QString& text,
                    bool from_digits) {
    QImage picture(label->size() * label->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(label->devicePixelRatioF());
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setFont(label->font());
    if (from_digits) {
        digits_paint.paint_text(p, text);
    } else {
        QStyleOption option;
        option.initFrom(label);
        const int m = label->margin();
        label->style()->drawItemText(&p, label->contentsRect().adjusted(m, m, -m, -m),
                                     int(label->alignment()) | Qt::TextForceLeftToRight,
                                     option.palette, true, text, label->foregroundRole());
    }
    return picture;
}

void say_declined(const char* why) {
    // Only one message is printed per program run.
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "%s: the clock labels paint their texts themselves: %s\n",
                 common::program_name().c_str(), why);
}

}  // namespace

QObject* digit_painter_of(const QLabel* label) {
    return label->findChild<QObject*>(QLatin1String(painter_name), Qt::FindDirectChildrenOnly);
}

QObject* paint_digits_laid_out_once(QLabel* label) {
    if (QObject* existing = digit_painter_of(label)) return existing;
    if (label->wordWrap() || label->alignment() != Qt::AlignCenter ||
        label->textFormat() != Qt::PlainText)
        return nullptr;
    auto* painter = new DigitPaint(label);
    // Texts of the clock, and each character beside each other one.
    for (const QString& text : {QStringLiteral("0.000"), QStringLiteral("123.456"),
                                QStringLiteral("-78.9"), QStringLiteral("00112233445566778899"),
                                QStringLiteral("9876543210.-.0-1.2-3.4-5.6-7.8-9"),
                                QStringLiteral("1357924680.9.8.7.6.5.4.3.2.1.0--")}) {
        // One differing pixel in any sample text rejects the painter.
        if (text_picture(label, *painter, text, true) !=
            text_picture(label, *painter, text, false)) {
            delete painter;
            say_declined("their digits drawn one by one would differ from their texts here");
            return nullptr;
        }
    }
    label->installEventFilter(painter);
    label->update();
    return painter;
}

}  // namespace station
