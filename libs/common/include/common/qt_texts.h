#pragma once

// Qt's own texts (standard buttons, file dialogs, context menus), names and dates in Chinese,
// whatever the machine's locale: Qt's catalogue for zh_CN from Qt's translations folder. The texts
// of the forms keep their own words: the catalogue holds only Qt's own contexts.

#include <QByteArray>
#include <QString>

namespace common {

// The catalogue's file for zh_CN in `folder` (Qt's translations folder by default).
QString qt_texts_file(const QString& folder = QString());

// Makes zh_CN the default locale, for the names and dates that Qt shows, and loads the
// catalogue into the running application (call after it is made, before its windows). Without
// the catalogue, Qt's texts stay English and standard error says once what to install. True
// when loaded.
bool load_qt_texts(const QString& folder = QString());

// The dates that Qt writes in the system's locale (a file dialog's column of dates) in Chinese
// too: Qt reads that locale from the environment once, while the application is made. Made
// before the application; done() after it gives the environment and the C library's locale
// back as they were, so that the station's programs get the machine's own.
class ChineseSystemDates {
public:
    ChineseSystemDates();
    ~ChineseSystemDates() { done(); }
    ChineseSystemDates(const ChineseSystemDates&) = delete;
    ChineseSystemDates& operator=(const ChineseSystemDates&) = delete;
    void done();

private:
    const char* variable_;  // the one that Qt reads the dates' locale from
    QByteArray old_;
    bool was_set_ = false, done_ = false;
};

}  // namespace common
