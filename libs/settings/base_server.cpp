/*
 * Trims the configured server address and strips every trailing slash; a value of only blanks and
 * slashes ends up empty and throws an Error.
 */
#include "settings/base_server.h"

#include "settings/settings.h"

namespace settings {

QString base_server_address(const QString& value) {
    QString address = value.trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    if (address.isEmpty()) {
        throw Error(
            QStringLiteral("没有评测服务器地址：请在 config.ini 的 [system] 节中设置 base_server"
                           "（例如 base_server = http://127.0.0.1:8000），然后重载配置。"));
    }
    return address;
}

}  // namespace settings
