#include "contest_side/cached_label.h"

#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <optional>

namespace station {

namespace {

constexpr char16_t alphabet[] = u"0123456789.-";
constexpr const char* label_cache_name = "station_cached_label_paint";

// One line of text laid out as the label's text drawing lays it out.
struct Line {
    QList<QGlyphRun> runs;
    qreal advance = 0, ascent = 0, height = 0;
};

Line laid_out(const QString& text, const QLabel* label) {
    QTextLayout layout(text, label->font(), const_cast<QLabel*>(label));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    // The height as the text drawing centres it: ascent and descent, not rounded up.
    return {layout.glyphRuns(), line.horizontalAdvance(), line.ascent(),
            line.ascent() + line.descent()};
}

// The glyph and the advance of each character of the alphabet in the label's font, where each
// is one glyph of one font, the line's ascent and height are those of every character, and a
// pair of characters lies side by side at the first one's advance (no kerning, no ligature).
struct Glyphs {
    QRawFont font;
    QHash<QChar, std::pair<quint32, qreal>> of;
    qreal ascent = 0, height = 0;

    static std::optional<Glyphs> of_label(const QLabel* label) {
        Glyphs g;
        const QString chars = QString::fromUtf16(alphabet);
        for (QChar c : chars) {
            const Line line = laid_out(QString(c), label);
            if (line.runs.size() != 1 || line.runs[0].glyphIndexes().size() != 1) return {};
            if (g.of.isEmpty()) {
                g.font = line.runs[0].rawFont();
                g.ascent = line.ascent;
                g.height = line.height;
            } else if (line.runs[0].rawFont() != g.font || line.ascent != g.ascent ||
                       line.height != g.height) {
                return {};
            }
            g.of.insert(c, {line.runs[0].glyphIndexes()[0], line.advance});
        }
        for (QChar a : chars) {
            for (QChar b : chars) {
                const Line pair = laid_out(QString(a) + b, label);
                if (pair.runs.size() != 1) return {};
                const QList<quint32> indexes = pair.runs[0].glyphIndexes();
                const QList<QPointF> at = pair.runs[0].positions();
                if (indexes != QList<quint32>{g.of[a].first, g.of[b].first} ||
                    at[1].x() - at[0].x() != g.of[a].second ||
                    pair.advance != g.of[a].second + g.of[b].second)
                    return {};
            }
        }
        return g;
    }

    // `text` as one run of glyphs from x = 0 on the baseline, and its advance; none where a
    // character lies outside the alphabet.
    std::optional<std::pair<QGlyphRun, qreal>> run_of(const QString& text) const {
        QList<quint32> indexes;
        QList<QPointF> positions;
        qreal x = 0;
        for (QChar c : text) {
            const auto it = of.constFind(c);
            if (it == of.constEnd()) return {};
            indexes.append(it->first);
            positions.append(QPointF(x, 0));
            x += it->second;
        }
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        return std::make_pair(run, x);
    }
};

// What the label's frame drawing hands to the style.
QStyleOptionFrame frame_option(const QLabel* label) {
    QStyleOptionFrame option;
    option.initFrom(label);
    option.frameShape = label->frameShape();
    option.rect = label->frameRect();
    switch (label->frameShape()) {
        case QFrame::Box:
        case QFrame::HLine:
        case QFrame::VLine:
        case QFrame::StyledPanel:
        case QFrame::Panel:
            option.lineWidth = label->lineWidth();
            option.midLineWidth = label->midLineWidth();
            break;
        default:
            option.lineWidth = label->frameWidth();
            break;
    }
    if (label->frameShadow() == QFrame::Sunken)
        option.state |= QStyle::State_Sunken;
    else if (label->frameShadow() == QFrame::Raised)
        option.state |= QStyle::State_Raised;
    return option;
}

class LabelCache : public QObject {
public:
    LabelCache(QLabel* label, Glyphs glyphs)
        : QObject(label), label_(label), glyphs_(std::move(glyphs)) {
        setObjectName(QLatin1String(label_cache_name));
        // Emitted before the label's children go: a cache deleted with its label leaves it be.
        connect(label, &QObject::destroyed, this, [this] { label_ = nullptr; });
    }
    ~LabelCache() override {
        if (!label_) return;
        label_->removeEventFilter(this);
        label_->setAttribute(Qt::WA_OpaquePaintEvent, false);
        label_->update();
    }

    void start() {
        label_->setAttribute(Qt::WA_OpaquePaintEvent);
        label_->installEventFilter(this);
    }

    // The label without its text, then the text from the glyphs.
    void paint(QPainter& p, const std::pair<QGlyphRun, qreal>& run) {
        p.drawPixmap(0, 0, blank());
        QStyleOption option;
        option.initFrom(label_);
        const QRect area = text_area();
        p.setPen(QPen(option.palette.brush(label_->foregroundRole()), p.pen().widthF()));
        // A text larger than its place is cut at the place's edges, as the text drawing cuts it.
        if (run.second > area.width() || glyphs_.height > area.height())
            p.setClipRect(area, Qt::IntersectClip);
        const QPointF origin(area.x() + (area.width() - run.second) / 2,
                             area.y() + (area.height() - glyphs_.height) / 2 + glyphs_.ascent);
        p.drawGlyphRun(origin, run.first);
    }

    // The label without its text, then the text as the label draws a plain text.
    void paint_as_label(QPainter& p, const QString& text) {
        p.drawPixmap(0, 0, blank());
        QStyleOption option;
        option.initFrom(label_);
        const int flags = int(label_->alignment()) | Qt::TextForceLeftToRight;
        label_->style()->drawItemText(&p, text_area(), flags, option.palette, label_->isEnabled(),
                                      text, label_->foregroundRole());
    }

    const Glyphs& glyphs() const { return glyphs_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != label_) return false;
        switch (event->type()) {
            case QEvent::Paint: {
                QPainter p(label_);
                if (const auto run = glyphs_.run_of(label_->text())) {
                    paint(p, *run);
                    return true;
                }
                // The label draws a text of other characters itself, over its background.
                paint_background(p);
                return false;
            }
            case QEvent::FontChange:
            case QEvent::StyleChange:
                deleteLater();  // the label paints itself from now on
                return false;
            default:
                return false;
        }
    }

private:
    // Where the label draws its text: inside the frame and the margin (an indent moves only
    // text aligned to a side).
    QRect text_area() const {
        const int m = label_->margin();
        return label_->contentsRect().adjusted(m, m, -m, -m);
    }

    // As the window paints an opaque widget's background: its fill, then what the style (a
    // style sheet's) draws for it.
    void paint_background(QPainter& p) const {
        p.fillRect(label_->rect(), label_->palette().brush(label_->backgroundRole()));
        if (label_->testAttribute(Qt::WA_StyledBackground)) {
            QStyleOption option;
            option.initFrom(label_);
            label_->style()->drawPrimitive(QStyle::PE_Widget, &option, &p, label_);
        }
    }

    const QPixmap& blank() {
        QStyleOption option;
        option.initFrom(label_);
        const qreal ratio = label_->devicePixelRatioF();
        const Key key{label_->size(),
                      ratio,
                      label_->palette().cacheKey(),
                      label_->testAttribute(Qt::WA_StyledBackground),
                      int(option.palette.currentColorGroup()),
                      label_->frameStyle(),
                      label_->lineWidth(),
                      label_->midLineWidth()};
        if (blank_.isNull() || !(key == key_)) {
            blank_ = QPixmap(label_->size() * ratio);
            blank_.setDevicePixelRatio(ratio);
            QPainter p(&blank_);
            paint_background(p);
            const QStyleOptionFrame frame = frame_option(label_);
            label_->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &p, label_);
            key_ = key;
        }
        return blank_;
    }

    struct Key {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        bool styled = false;
        int group = 0, frame_style = 0, line_width = 0, mid_line_width = 0;
        bool operator==(const Key& o) const {
            return size == o.size && ratio == o.ratio && palette == o.palette &&
                   styled == o.styled && group == o.group && frame_style == o.frame_style &&
                   line_width == o.line_width && mid_line_width == o.mid_line_width;
        }
    };

    QLabel* label_;
    Glyphs glyphs_;
    QPixmap blank_;
    Key key_;
};

// `text` painted by `cache` into a picture of the label's size, from the glyphs or as the label
// draws it.
QImage painted(LabelCache& cache, const QLabel* label, const QString& text, bool from_glyphs) {
    QPixmap picture(label->size() * label->devicePixelRatioF());
    picture.setDevicePixelRatio(label->devicePixelRatioF());
    QPainter p(&picture);
    p.setFont(label->font());  // as on the label itself
    if (from_glyphs)
        cache.paint(p, *cache.glyphs().run_of(text));
    else
        cache.paint_as_label(p, text);
    p.end();
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QObject* label_cache_of(const QLabel* label) {
    return label->findChild<QObject*>(QLatin1String(label_cache_name), Qt::FindDirectChildrenOnly);
}

QObject* paint_label_from_cache(QLabel* label) {
    if (QObject* existing = label_cache_of(label)) return existing;
    if (!label->autoFillBackground() || label->wordWrap() || label->alignment() != Qt::AlignCenter)
        return nullptr;
    std::optional<Glyphs> glyphs = Glyphs::of_label(label);
    if (!glyphs) return nullptr;
    auto* cache = new LabelCache(label, std::move(*glyphs));
    // The pieces give the label's own pixels for its text, and the glyphs those of the
    // label's text drawing for texts that use every character.
    const QImage own = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool same = painted(*cache, label, label->text(), false) == own;
    for (const QString& text :
         {QStringLiteral("0.000"), QStringLiteral("123.456"), QStringLiteral("-78.9"),
          QStringLiteral("9.87-65"), QStringLiteral("00112233445566778899")}) {
        same = same && painted(*cache, label, text, true) == painted(*cache, label, text, false);
    }
    if (!same) {
        delete cache;
        return nullptr;
    }
    cache->start();
    label->update();
    return cache;
}

}  // namespace station
