#include "settings/base_server.h"

#include "settings/settings.h"

namespace settings {

QString base_server_address(const QString& value) {
    QString address = value.trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    if (address.isEmpty()) {
        throw Error(QStringLiteral(
            "no evaluation server address: set base_server in section [system] of config.ini "
            "(for example base_server = http://127.0.0.1:8000) and reload the settings"));
    }
    return address;
}

}  // namespace settings
