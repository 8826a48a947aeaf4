// Helpers shared by the form tests: property tables, layout read-outs, focus
// chains, connection probes, the translation recorder and screenshots.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariantMap>
#include <QWidget>

#include <vector>

namespace form_checks {

// Leaves the user's own fontconfig set-up out (an alias there would change the fonts that
// the forms get). Call before the QApplication exists.
void without_user_font_config();

// Compares the object `name` below `root` (or `root` itself) with a table row:
// its class and every listed property. Besides real Qt properties a row may use
// these keys:
//   parent        object name of the parent object
//   font.pointSize, font.families, font.sets (QStringList of the attributes the font sets:
//                 "families", "pointSize", ...; a child's font also carries what
//                 it inherits)
//   ownFont       whether the form set a font on the widget itself
//   hpolicy, vpolicy  the size policy
//   items         combo box item texts, tab titles (QStringList)
//   children      object names of the named direct QWidget children, in order
//   margins       contents margins (QVariantList l, t, r, b) of a layout
//   layoutItems   a layout's items in order: widget or layout object names; grid
//                 items as "name@row,column,rowspan,colspan"
//   stretch       box layout stretch factors (QVariantList)
//   rowStretch, columnStretch  grid stretch factors (QVariantList)
//   rowCount, columnCount      grid size
//   owner         for a layout: "widget:NAME" when it is NAME's layout, else the
//                 object name of the layout that holds it
//   actions       object names of a menu's or menu bar's entries (submenus by the menu's name)
//   shortcut      the key sequence as text
// Returns one line per mismatch; empty when everything matches.
QStringList check_object(QObject* root, const QString& name, const QString& cls,
                         const QVariantMap& expected);

// Object names of the widgets among `names` in the order of the window's focus
// chain (the order in which Tab visits them while all are enabled and shown).
QStringList focus_order(QWidget* window, const QStringList& names);

// Every signal connection from one object of the window's tree (the window
// included) to another, as "sender -> receiver". The probe disconnects what it
// finds: use a window built for this check alone.
QStringList connections_within(QWidget* window);

// Named objects below `root`, leaving out those that Qt makes for its own widgets.
QStringList named_objects(QObject* root);

// Records every lookup that reaches an installed translator; translates nothing.
// Qt's own widgets look up texts too, in contexts named after their classes.
class TextRecorder : public QTranslator {
public:
    struct Lookup {
        QString context, source;
        bool disambiguated;
    };
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
    mutable std::vector<Lookup> lookups;
};

// Characters of `text` that `font` (with Qt's font fallback) has no glyph for.
QString missing_glyphs(const QString& text, const QFont& font);

// Colour of the pixel (x, y) of the widget as its window shows it now.
QColor pixel(QWidget* widget, int x, int y);

// Saves a picture of the widget as ARENA_ARTIFACTS_DIR/<file> and returns the path
// (empty when the variable is not set or the file could not be written).
QString save_screenshot(QWidget* widget, const QString& file);

}  // namespace form_checks

// Test main that leaves the user's font set-up out before the application starts.
#define FORM_TEST_MAIN(TestClass)                \
    int main(int argc, char** argv) {            \
        form_checks::without_user_font_config(); \
        QApplication app(argc, argv);            \
        TestClass test;                          \
        return QTest::qExec(&test, argc, argv);  \
    }
