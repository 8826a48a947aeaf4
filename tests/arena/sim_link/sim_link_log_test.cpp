// The cell log with the fonts installed here and the station's own font mapping, whatever
// the user's fontconfig set-up holds: each entry on one line, the newest entry in view.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "sim_link_setup.h"
#include "station_fixture.h"
#include "window/mydemo.h"

namespace {
QStringList log_of(Mydemo& w) { return w.mouse_plaintext_walls->toPlainText().split('\n'); }

// Each entry's visual lines, laid out at the log's present width.
QList<int> line_counts(QPlainTextEdit& log) {
    QList<int> counts;
    for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next()) {
        log.document()->documentLayout()->blockBoundingRect(b);  // lays the block out
        counts << b.layout()->lineCount();
    }
    return counts;
}

bool newest_in_view(QPlainTextEdit& log) {
    QTextCursor end(log.document()->lastBlock());
    end.movePosition(QTextCursor::EndOfBlock);
    const QRect line = log.cursorRect(end);
    return log.viewport()->rect().contains(line);
}
}  // namespace

class SimLinkLogTest : public QObject {
    Q_OBJECT

private slots:
    void one_line_per_entry_and_the_newest_in_view();
};

void SimLinkLogTest::one_line_per_entry_and_the_newest_in_view() {
    StationFixture f;
    SimLinkSetup sim(f, 92);
    Mydemo& w = f.start();
    QPlainTextEdit& log = *w.mouse_plaintext_walls;
    QCOMPARE(QFontInfo(log.font()).family(), QString("Inconsolata"));
    QTest::qWait(100);
    for (int i = 1; i <= 50; ++i) {
        // Two-character coordinates too, the widest entries.
        const int column = i % 18 - 1, row = i / 3;
        w.ros_mouse_custom_analysis(QString("%1,%2,0,10110").arg(column).arg(row));
        QCoreApplication::processEvents();
        QVERIFY2(newest_in_view(log), qPrintable(QString("after %1 entries").arg(i)));
    }
    QCOMPARE(log_of(w).size(), 51);
    QCOMPARE(log_of(w).last(), QString("(13,16), 0110"));
    QVERIFY(log.verticalScrollBar()->isVisible());
    QCOMPARE(line_counts(log), QList<int>(51, 1));
    save_screenshot("sim_link_cell_log", &w);

    // Scrolled back by the user, the log shows the newest entry again when one arrives.
    log.verticalScrollBar()->setValue(0);
    QVERIFY(!newest_in_view(log));
    w.ros_mouse_custom_analysis("7,7,0,11111");
    QCoreApplication::processEvents();
    QVERIFY(newest_in_view(log));
    QCOMPARE(line_counts(log), QList<int>(52, 1));
}

// fontconfig reads its configuration once, before the first font is looked up: an empty
// user configuration, so that no alias that an older set-up left there maps the log's family.
int main(int argc, char** argv) {
    QTemporaryDir user_config;
    if (!user_config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(user_config.path()));
    QApplication app(argc, argv);
    SimLinkLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sim_link_log_test.moc"
