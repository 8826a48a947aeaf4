/*
 * Reads the stored sudo password from the parsed settings. When the settings file holds one,
 * removes every group and other right from the file and adds owner read and write.
 */
#include "config_file.h"

#include <QFile>

#include "settings/settings.h"

QString stored_password(const settings::Settings& config) {
    const QString section = QStringLiteral("system");
    const QString key = QStringLiteral("sudo");
    return config.has_key(section, key) ? config.raw(section, key) : QString();
}

QString protect_stored_password(const QString& path) {
    settings::Settings config;
    try {
        config.read_file(path);
    } catch (const settings::Error&) {
        return QString();
    }
    if (stored_password(config).isEmpty()) return QString();
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QFile file(path);
    // 0644 becomes 0600 and 0755 becomes 0700; a file without such rights is left untouched.
    if (!(file.permissions() & others)) return QString();
    if (!file.setPermissions((file.permissions() & ~others) | owner)) return file.errorString();
    return QString();
}
