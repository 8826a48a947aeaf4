// Qt's own texts in Chinese under a locale that is not Chinese (C.UTF-8): the standard buttons,
// the file dialog (its types and dates too) and the context menus; the forms' texts keep their own
// words; a missing catalogue is said once with what to install.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "../support/test_env.h"
#include "common/qt_texts.h"

namespace {

// What this process writes to standard error while `run` runs.
template <typename F>
QString stderr_of(F run) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stderr");
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    ::dup2(::fileno(file), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(file);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct FormText {
    QString file, context, source, comment;
};

// The translatable texts of a form file, in the context that its texts go by (its class,
// without the namespace).
std::vector<FormText> form_texts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    QXmlStreamReader xml(&file);
    std::vector<FormText> texts;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("class") && context.isEmpty()) {  // before the widgets
            context = xml.readElementText().section("::", -1);            // the forms translate so
        } else if (xml.name() == QLatin1String("string") &&
                   xml.attributes().value("notr") != QLatin1String("true")) {
            const QString comment = xml.attributes().value("comment").toString();
            const QString source = xml.readElementText();
            if (!source.isEmpty()) texts.push_back({path, context, source, comment});
        }
    }
    if (xml.hasError()) qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return texts;
}

}  // namespace

class QtTextsTest : public QObject {
    Q_OBJECT

private slots:
    void a_missing_catalogue_is_said_once();
    void standard_buttons();
    void file_dialog_and_context_menu();
    void forms_keep_their_own_words();
};

void QtTextsTest::a_missing_catalogue_is_said_once() {
    QTemporaryDir empty;
    const QString said = stderr_of([&] {
        QVERIFY(!common::load_qt_texts(empty.path()));
        QVERIFY(!common::load_qt_texts(empty.path()));
    });
    QCOMPARE(said.count("\n"), 1);
    for (const QString& part :
         {QDir(empty.path()).filePath("qtbase_zh_CN.qm"), QString("qt6-translations-l10n")})
        QVERIFY2(said.contains(part), qPrintable(said));
    QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("OK"));  // nothing was loaded
}

void QtTextsTest::standard_buttons() {
    QVERIFY(common::load_qt_texts());
    const std::pair<QMessageBox::StandardButton, const char*> cases[] = {
        {QMessageBox::Ok, "确定"},    {QMessageBox::Cancel, "取消"}, {QMessageBox::Save, "保存"},
        {QMessageBox::Close, "关闭"}, {QMessageBox::Yes, "是(&Y)"},  {QMessageBox::No, "否(&N)"}};
    QMessageBox box(QMessageBox::Warning, "t", "x");
    for (const auto& [button, text] : cases) box.addButton(button);
    for (const auto& [button, text] : cases)
        QCOMPARE(box.button(button)->text(), QString::fromUtf8(text));
    box.show();
    QVERIFY(box.grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") + "/qt_texts_box.png"));
}

void QtTextsTest::file_dialog_and_context_menu() {
    // Names and dates of the locale, in Chinese.
    QCOMPARE(QLocale().toString(QDate(2026, 12, 17), "d MMM"), QString("17 12月"));
    QTemporaryDir files;
    QVERIFY(QDir(files.path()).mkdir("world"));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(files.path());
    dialog.show();
    // The folder's row in the list: its type and date in Chinese, under the columns' Chinese
    // names.
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QModelIndex world = model->index(files.filePath("world"));
    QTRY_VERIFY(world.isValid() && !model->data(world.siblingAtColumn(2)).toString().isEmpty());
    QCOMPARE(model->data(world.siblingAtColumn(2)).toString(), QString("文件夹"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("类型"));
    QCOMPARE(model->data(world.siblingAtColumn(3)).toString(),
             QLocale(QLocale::Chinese, QLocale::China)
                 .toString(model->lastModified(world), QLocale::ShortFormat));
    // The programs that the station starts get the machine's own locale.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
    QCOMPARE(std::setlocale(LC_TIME, nullptr), "C.UTF-8");
    const std::pair<const char*, const char*> labels[] = {{"lookInLabel", "查找范围："},
                                                          {"fileNameLabel", "文件名称(&N)："}};
    for (const auto& [name, text] : labels) {
        auto* label = dialog.findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(text));
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(buttons);
    QStringList said;
    for (QAbstractButton* b : buttons->buttons()) said << b->text();
    said.sort();
    QCOMPARE(said, QStringList({"取消", "打开(&O)"}));
    QVERIFY(dialog.grab().save(test_support::arena_qenv("ARENA_ARTIFACTS_DIR") +
                               "/qt_texts_file_dialog.png"));

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions()) items << a->text().section('\t', 0, 0);
    QVERIFY2(items.contains("复制(&C)") && items.contains("粘贴(&P)") && items.contains("全选"),
             qPrintable(items.join('|')));
}

// No text of a form, English ones included ("OK", "Clear", "Upload"), is one that Qt's
// catalogue changes in the form's context.
void QtTextsTest::forms_keep_their_own_words() {
    QVERIFY(common::load_qt_texts());
    const QString source = test_support::arena_qenv("ARENA_SOURCE_DIR");
    std::vector<FormText> texts;
    for (const char* folder : {"/libs/forms/ui", "/app/ui"}) {
        const QDir dir(source + folder);
        const QStringList files = dir.entryList({"*.ui"}, QDir::Files);
        QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
        for (const QString& f : files)
            for (FormText& t : form_texts(dir.filePath(f))) texts.push_back(std::move(t));
    }
    bool ok_seen = false;
    for (const FormText& t : texts) {
        QVERIFY2(t.context == "Form" || t.context == "MainWindow", qPrintable(t.file));
        ok_seen = ok_seen || t.source == "OK";
        const QString shown = QCoreApplication::translate(
            t.context.toUtf8().constData(), t.source.toUtf8().constData(),
            t.comment.isEmpty() ? nullptr : t.comment.toUtf8().constData());
        QVERIFY2(shown == t.source, qPrintable(t.file + ": " + t.source + " -> " + shown));
    }
    QVERIFY(ok_seen);
    QVERIFY(texts.size() > 100);
}

int main(int argc, char** argv) {
    // A machine whose locale says nothing of Chinese.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    common::ChineseSystemDates dates;
    QApplication app(argc, argv);
    dates.done();
    QtTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_texts_test.moc"
