#include "common/qt_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

#include "common/guard.h"

namespace common {

namespace {
const char* const catalogue = "qtbase";
const char* const package = "qt6-translations-l10n";

QString folder_or_qt(const QString& folder) {
    return folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
}

// Qt 6 asks for the file types ("Folder", "Drive", ...) in the context
// QAbstractFileIconProvider, which catalogues made for Qt 5's words (Debian 12's) lack: they
// hold them in QFileDialog, where Qt 5 asked. Installed before the catalogue, so that one that
// has the context answers first.
class FileTypeTexts : public QTranslator {
public:
    FileTypeTexts(const QTranslator& catalogue, QObject* parent)
        : QTranslator(parent), catalogue_(catalogue) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        return catalogue_.translate("QFileDialog", source, nullptr, n);
    }

private:
    const QTranslator& catalogue_;
};
}  // namespace

QString qt_texts_file(const QString& folder) {
    return QDir(folder_or_qt(folder))
        .filePath(QStringLiteral("%1_%2.qm")
                      .arg(QLatin1String(catalogue),
                           QLocale(QLocale::Chinese, QLocale::China).name()));  // zh_CN
}

bool load_qt_texts(const QString& folder) {
    static bool said = false;
    // Qt's names and dates (a file dialog's types and times, QLocale's texts) follow.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString file = qt_texts_file(folder);
    if (translator->load(file)) {
        QCoreApplication::installTranslator(new FileTypeTexts(*translator, translator));
        if (QCoreApplication::installTranslator(translator)) return true;
    }
    delete translator;
    if (!said) {
        said = true;
        report_error("Qt's Chinese texts",
                     "cannot load " + file.toStdString() +
                         ", so Qt's own buttons and dialogs say English: install the Debian "
                         "package " +
                         package + " (sudo apt-get install " + package +
                         ", or bash tools/setup.sh)");
    }
    return false;
}

ChineseSystemDates::ChineseSystemDates()
    : variable_(qEnvironmentVariableIsEmpty("LC_ALL") ? "LC_TIME" : "LC_ALL"),
      old_(qgetenv(variable_)),
      was_set_(qEnvironmentVariableIsSet(variable_)) {
    qputenv(variable_, QLocale(QLocale::Chinese, QLocale::China).name().toUtf8() + ".UTF-8");
}

void ChineseSystemDates::done() {
    if (done_) return;
    done_ = true;
    (void)QLocale::system();  // read now, while the variable says zh_CN
    if (was_set_)
        qputenv(variable_, old_);
    else
        qunsetenv(variable_);
    std::setlocale(LC_ALL, "");  // the application set it from the variable
}

}  // namespace common
