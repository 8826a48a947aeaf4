#pragma once

// Qt's own texts (standard buttons, file dialogs, context menus), names and dates in Chinese,
// whatever the machine's locale: Qt's catalogue for zh_CN from Qt's translations folder. The texts
// of the forms keep their own words: the catalogue holds only Qt's own contexts.

#include <QString>

namespace common {

// The catalogue's file for zh_CN in `folder` (Qt's translations folder by default).
QString qt_texts_file(const QString& folder = QString());

// Makes zh_CN the default locale, for the names and dates that Qt shows, and loads the
// catalogue into the running application (call after it is made, before its windows). Without
// the catalogue, Qt's texts stay English and standard error says once what to install. True
// when loaded.
bool load_qt_texts(const QString& folder = QString());

}  // namespace common
