/*
 * Reads the widgets, layouts and actions that a form builds, and reports how they differ from
 * expected tables for the form tests. check_object finds one object and, for each expected key,
 * asks pseudo_property for a derived value before falling back to a real Qt property. It then
 * compares with same_value and words each mismatch with shown. connections_within and
 * named_objects share is_qt_own to skip objects that Qt makes for its own widgets, and
 * connections_within detects links by breaking them. The remaining functions follow the focus
 * chain, record translation lookups, find missing glyphs and grab widget images.
 */
#include "form_checks.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextLayout>

#include <cmath>
#include "../support/test_env.h"

namespace form_checks {
namespace {

// An item holding neither a widget nor a layout is a spacer, so it gets a fixed marker instead of
// a name.
QString item_name(QLayoutItem* item) {
    if (QWidget* w = item->widget()) return w->objectName();
    if (QLayout* l = item->layout()) return l->objectName();
    return QStringLiteral("<spacer>");
}

QStringList font_sets(const QFont& font) {
    // The names follow the order of this table, not the order in which the font was set up. A font
    // that set only its point size yields ["pointSize"].
    static const std::pair<QFont::ResolveProperties, const char*> kinds[] = {
        {QFont::FamiliesResolved, "families"},   {QFont::SizeResolved, "pointSize"},
        {QFont::WeightResolved, "weight"},       {QFont::StyleResolved, "style"},
        {QFont::UnderlineResolved, "underline"}, {QFont::StrikeOutResolved, "strikeOut"},
        {QFont::KerningResolved, "kerning"},     {QFont::StretchResolved, "stretch"},
        {QFont::FamilyResolved, "family"}};
    QStringList out;
    for (const auto& [bit, text] : kinds)
        if (font.resolveMask() & bit) out << text;
    return out;
}

// Sets *known to true first and back to false only when no key matches. A key that matches but
// does not fit the object falls through to the later checks, for example "items" on a label or
// "shortcut" on a widget. It can then end as unknown, and check_object looks for a real property
// of that name.
QVariant pseudo_property(QObject* obj, const QString& key, bool* known) {
    *known = true;
    auto* widget = qobject_cast<QWidget*>(obj);
    auto* layout = qobject_cast<QLayout*>(obj);
    if (key == "parent") return obj->parent() ? obj->parent()->objectName() : QString();
    // pointSize is -1 when the font was set in pixels, so a table entry of 12 fails in that case.
    if (widget && key == "font.pointSize") return widget->font().pointSize();
    if (widget && key == "font.families") return widget->font().families();
    if (widget && key == "font.sets") return font_sets(widget->font());
    if (widget && key == "ownFont") return widget->testAttribute(Qt::WA_SetFont);
    if (widget && key == "hpolicy") return int(widget->sizePolicy().horizontalPolicy());
    if (widget && key == "vpolicy") return int(widget->sizePolicy().verticalPolicy());
    // Leaves out unnamed children and names starting with qt_, which keeps the inner parts of Qt's
    // widgets out of the list.
    if (widget && key == "children") {
        QStringList names;
        for (QObject* c : widget->children())
            if (c->isWidgetType() && !c->objectName().isEmpty() &&
                !c->objectName().startsWith("qt_"))
                names << c->objectName();
        return names;
    }
    if (key == "items") {
        QStringList texts;
        if (auto* combo = qobject_cast<QComboBox*>(obj)) {
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
            return texts;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(obj)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->widget(i)->objectName() + "=" + tabs->tabText(i);
            return texts;
        }
    }
    if (key == "actions" && widget) {
        QStringList names;
        for (QAction* a : widget->actions())
            names << (a->menu() ? a->menu()->objectName() : a->objectName());
        return names;
    }
    if (key == "shortcut") {
        if (auto* action = qobject_cast<QAction*>(obj)) return action->shortcut().toString();
    }
    if (layout) {
        if (key == "margins") {
            const QMargins m = layout->contentsMargins();
            // The order is left, top, right, bottom, matching the "margins" table key.
            return QVariantList{m.left(), m.top(), m.right(), m.bottom()};
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            if (key == "rowCount") return grid->rowCount();
            if (key == "columnCount") return grid->columnCount();
        }
        // Is "widget:NAME" only when this layout is NAME's top-level layout. A nested layout
        // reports the object name of its parent object instead.
        if (key == "owner") {
            if (layout->parentWidget() && layout->parentWidget()->layout() == layout)
                return "widget:" + layout->parentWidget()->objectName();
            return layout->parent() ? layout->parent()->objectName() : QString();
        }
        auto* grid = qobject_cast<QGridLayout*>(layout);
        if (key == "layoutItems") {
            QStringList names;
            for (int i = 0; i < layout->count(); ++i) {
                QString n = item_name(layout->itemAt(i));
                // In a grid, item index i is mapped to its cell. For example, label_2 in row 0,
                // column 0, spanning one row and one column, reads "label_2@0,0,1,1".
                if (grid) {
                    int r, c, rs, cs;
                    grid->getItemPosition(i, &r, &c, &rs, &cs);
                    n += QString("@%1,%2,%3,%4").arg(r).arg(c).arg(rs).arg(cs);
                }
                names << n;
            }
            return names;
        }
        auto* box = qobject_cast<QBoxLayout*>(layout);
        if (box && key == "stretch") {
            QVariantList s;
            for (int i = 0; i < box->count(); ++i) s << box->stretch(i);
            return s;
        }
        if (grid && key == "rowStretch") {
            QVariantList s;
            for (int i = 0; i < grid->rowCount(); ++i) s << grid->rowStretch(i);
            return s;
        }
        if (grid && key == "columnStretch") {
            QVariantList s;
            for (int i = 0; i < grid->columnCount(); ++i) s << grid->columnStretch(i);
            return s;
        }
    }
    *known = false;
    return {};
}

// The expected value's type chooses the rule. Doubles match within 1e-9. Ints and bools compare as
// ints, so an expected true matches an actual 1, and an actual that cannot convert fails. Lists
// are compared element by element and in the same way, but only when the actual value is a list
// too. Everything else uses QVariant equality.
bool same_value(const QVariant& actual, const QVariant& expected) {
    const int want = expected.metaType().id();
    if (want == QMetaType::Double) return std::abs(actual.toDouble() - expected.toDouble()) < 1e-9;
    if (want == QMetaType::Int || want == QMetaType::Bool) {
        bool ok = false;
        const int a = actual.toInt(&ok);
        return ok && a == expected.toInt();
    }
    if (want == QMetaType::QVariantList && actual.metaType().id() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        if (a.size() != e.size()) return false;
        for (int i = 0; i < a.size(); ++i)
            if (!same_value(a[i], e[i])) return false;
        return true;
    }
    return actual == expected;
}

// Produces the text used in mismatch lines, for example [a, b], "Clear", (70, 80, 271, 98) or
// 400x300. Types without a string form show as their type name in angle brackets.
QString shown(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QStringList) return "[" + v.toStringList().join(", ") + "]";
    if (v.metaType().id() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& x : v.toList()) parts << shown(x);
        return "[" + parts.join(", ") + "]";
    }
    if (v.metaType().id() == QMetaType::QRect) {
        const QRect r = v.toRect();
        return QString("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (v.metaType().id() == QMetaType::QSize)
        return QString("%1x%2").arg(v.toSize().width()).arg(v.toSize().height());
    if (v.canConvert<QString>()) return "\"" + v.toString() + "\"";
    return QString("<%1>").arg(v.typeName());
}

// Objects that Qt makes for its own widgets: unnamed, named qt_... or _..., or
// the scroll buttons of a tab bar.
bool is_qt_own(const QObject* o) {
    const QString name = o->objectName();
    return name.isEmpty() || name.startsWith("qt_") || name.startsWith('_') ||
           qobject_cast<const QTabBar*>(o->parent());
}

// Reaches QObject::isSignalConnected, which is protected.
struct SignalProbe : QObject {
    static bool connected(const QObject* o, const QMetaMethod& m) {
        // Taking the member pointer through the derived class is what allows the protected member
        // to be called on any QObject.
        return (o->*(&SignalProbe::isSignalConnected))(m);
    }
};

}  // namespace

void without_user_font_config() {
    // The folder is static, so it outlives main and stays valid for as long as the application
    // reads its fonts. qFatal ends the run if the folder cannot be made.
    static QTemporaryDir dir;
    if (!dir.isValid()) qFatal("cannot make a temporary folder");
    // fontconfig looks for the user's settings under XDG_CONFIG_HOME, so pointing it at an empty
    // folder hides them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
}

QStringList check_object(QObject* root, const QString& name, const QString& cls,
                         const QVariantMap& expected) {
    // findChild searches recursively and returns the first match, so duplicate object names are
    // checked only once.
    QObject* obj = root->objectName() == name ? root : root->findChild<QObject*>(name);
    if (!obj) return {name + ": not found"};
    QStringList errors;
    if (cls != obj->metaObject()->className())
        errors
            << QString("%1: class %2, expected %3").arg(name, obj->metaObject()->className(), cls);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        bool known = false;
        QVariant actual = pseudo_property(obj, it.key(), &known);
        if (!known) {
            // A key that is neither a derived key nor a declared property is reported and skipped
            // rather than compared with an invalid value.
            if (obj->metaObject()->indexOfProperty(it.key().toLatin1()) < 0) {
                errors << QString("%1: no property %2").arg(name, it.key());
                continue;
            }
            actual = obj->property(it.key().toLatin1());
        }
        if (!same_value(actual, it.value()))
            errors << QString("%1.%2 is %3, expected %4")
                          .arg(name, it.key(), shown(actual), shown(it.value()));
    }
    return errors;
}

QStringList focus_order(QWidget* window, const QStringList& names) {
    QStringList order;
    QWidget* w = window;
    // Starts at the window itself and follows nextInFocusChain until the chain comes back to it or
    // ends. Only widgets that take Tab focus are kept, each once, in chain order rather than the
    // order of names.
    do {
        if (names.contains(w->objectName()) && !order.contains(w->objectName()) &&
            (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != window);
    return order;
}

QStringList connections_within(QWidget* window) {
    QList<QObject*> objects;
    objects << window;
    for (QObject* o : window->findChildren<QObject*>())
        if (!is_qt_own(o)) objects << o;
    QStringList found;
    for (QObject* sender : objects) {
        const QMetaObject* meta = sender->metaObject();
        bool any = false;
        // Stops at the first connected signal. A sender with none is skipped without trying every
        // receiver.
        for (int i = 0; i < meta->methodCount() && !any; ++i) {
            const QMetaMethod m = meta->method(i);
            any = m.methodType() == QMetaMethod::Signal && SignalProbe::connected(sender, m);
        }
        if (!any) continue;
        for (QObject* receiver : objects) {
            // A menu follows the actions that stand in it: Qt's own bookkeeping.
            auto* menu = qobject_cast<QMenu*>(receiver);
            auto* action = qobject_cast<QAction*>(sender);
            // Skipping this pair keeps the links that Qt makes out of the result.
            if (menu && action && menu->actions().contains(action)) continue;
            // Returns true when at least one connection was broken, so detecting a link also
            // removes it. Each sender-receiver pair counts once, however many signals join them,
            // and a sender connected to itself is found too.
            if (QObject::disconnect(sender, nullptr, receiver, nullptr))
                found << sender->objectName() + "(" + sender->metaObject()->className() + ") -> " +
                             receiver->objectName() + "(" + receiver->metaObject()->className() +
                             ")";
        }
    }
    return found;
}

QStringList named_objects(QObject* root) {
    QStringList names;
    for (QObject* o : root->findChildren<QObject*>())
        if (!is_qt_own(o)) names << o->objectName();
    return names;
}

QString TextRecorder::translate(const char* context, const char* source, const char* disambiguation,
                                int) const {
    // The empty result below means the translation is not found, so the source text stays on
    // screen while each lookup is still recorded.
    lookups.push_back(
        {QString::fromUtf8(context), QString::fromUtf8(source), disambiguation != nullptr});
    return {};
}

QString missing_glyphs(const QString& text, const QFont& font) {
    QString missing;
    for (const QString& line : text.split('\n')) {
        QTextLayout layout(line, font);
        layout.beginLayout();
        // A single line is enough because every piece of text between newlines is laid out on its
        // own.
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 index : run.glyphIndexes())
                if (index == 0) missing += "?";
            glyphs += run.glyphIndexes().size();
        }
        // A line that is not blank but yields no glyphs at all is added whole. Blank lines, such
        // as the empty piece after a final newline, add nothing.
        if (glyphs == 0 && !line.trimmed().isEmpty()) missing += line;
    }
    return missing;
}

// grab renders the widget into a pixmap, so x and y are in the widget's own coordinates.
QColor pixel(QWidget* widget, int x, int y) { return widget->grab().toImage().pixelColor(x, y); }

QString save_screenshot(QWidget* widget, const QString& file) {
    const QString dir = test_support::arena_qenv("ARENA_ARTIFACTS_DIR");
    // Without the variable, nothing is written and an empty path is returned.
    if (dir.isEmpty()) return {};
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(file);
    return widget->grab().save(path) ? path : QString();
}

}  // namespace form_checks
