/*
 * A proxy style owned by the dial draws a disabled dial as an enabled one so that its face stays;
 * every other control, and every enabled dial, goes to the base style unchanged.
 */
#include "contest_side/dial_face.h"

#include <QDial>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace station {

namespace {

class DialFaceStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* dial = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control == CC_Dial && dial && !(dial->state & State_Enabled)) {
            QStyleOptionSlider face(*dial);
            face.state |= State_Enabled;  // the palette stays the disabled one
            QProxyStyle::drawComplexControl(control, &face, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

}  // namespace

void keep_dial_face(QDial* dial) {
    auto* style = new DialFaceStyle;
    // As the dial's child, the style is deleted together with the dial.
    style->setParent(dial);
    dial->setStyle(style);
}

}  // namespace station
