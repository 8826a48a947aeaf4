// What every dialog form test checks the same way: the window name rule, the
// translation context, the absence of connections, and the table runner.
#pragma once

#include <QTest>
#include <QWidget>

#include "form_checks.h"

namespace form_checks {

template <class Ui>
struct Built {
    QWidget window;
    Ui ui;
    Built() { ui.setupUi(&window); }
};

// The table columns of a widget table: object name, class, properties.
inline void widget_columns() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QVariantMap>("props");
}

inline void row(const char* name, const char* cls, const QVariantMap& props) {
    QTest::newRow(name) << QString(name) << QString(cls) << props;
}

template <class Ui>
void check_row() {
    QFETCH(QString, name);
    QFETCH(QString, cls);
    QFETCH(QVariantMap, props);
    Built<Ui> b;
    const QStringList errors = check_object(&b.window, name, cls, props);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
}

// A fresh window is named "Form"; a window that has a name keeps it.
template <class Ui>
void check_window_name() {
    Built<Ui> fresh;
    QCOMPARE(fresh.window.objectName(), "Form");
    QWidget named;
    named.setObjectName("dialog");
    Ui ui;
    ui.setupUi(&named);
    QCOMPARE(named.objectName(), "dialog");
}

// Every text of the form is looked up in the context "Form", without
// disambiguation, in the given order.
template <class Ui>
void check_texts(const QStringList& sources) {
    TextRecorder recorder;
    QCoreApplication::installTranslator(&recorder);
    Built<Ui> b;
    QCoreApplication::removeTranslator(&recorder);
    QStringList seen;
    for (const auto& l : recorder.lookups) {
        if (l.context.startsWith('Q')) continue;  // Qt's own widgets
        QCOMPARE(l.context, "Form");
        QVERIFY(!l.disambiguated);
        seen << l.source;
    }
    QCOMPARE(seen, sources);
}

template <class Ui>
void check_no_connections() {
    Built<Ui> b;
    const QStringList found = connections_within(&b.window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join("\n")));
}

// The window keeps its size whether made smaller or larger.
template <class Ui>
void check_fixed_size(const QSize& size) {
    Built<Ui> b;
    for (const QSize& attempt : {size / 2, size * 2}) {
        b.window.resize(attempt);
        QCOMPARE(b.window.size(), size);
    }
}

// Resizing the window moves and resizes none of the named children.
template <class Ui>
void check_fixed_children(const QStringList& names) {
    Built<Ui> b;
    QList<QRect> before;
    for (const QString& n : names) before << b.window.template findChild<QWidget*>(n)->geometry();
    b.window.resize(900, 700);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(b.window.template findChild<QWidget*>(names[i])->geometry(), before[i]);
}

}  // namespace form_checks
