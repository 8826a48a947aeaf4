#include "common/qt_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/guard.h"

namespace common {

namespace {
const char* const catalogue = "qtbase";
const char* const package = "qt6-translations-l10n";

QString folder_or_qt(const QString& folder) {
    return folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
}
}  // namespace

QString qt_texts_file(const QString& folder) {
    return QDir(folder_or_qt(folder))
        .filePath(QStringLiteral("%1_%2.qm")
                      .arg(QLatin1String(catalogue),
                           QLocale(QLocale::Chinese, QLocale::China).name()));  // zh_CN
}

bool load_qt_texts(const QString& folder) {
    static bool said = false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString file = qt_texts_file(folder);
    if (translator->load(file) && QCoreApplication::installTranslator(translator)) return true;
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

}  // namespace common
