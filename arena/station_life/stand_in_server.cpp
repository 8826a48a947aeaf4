#include "station_life/stand_in_server.h"

namespace station {

namespace {

QString without_end_slashes(QString address) {
    address = address.trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}

}  // namespace

bool is_stand_in_server(const QString& base) {
    const QString stand_in = without_end_slashes(qEnvironmentVariable("ARENA_STAND_IN_SERVER"));
    return !stand_in.isEmpty() && without_end_slashes(base) == stand_in;
}

QString station_title(const QString& form_title, const QString& base, const QString& waiting) {
    QString title = form_title;
    if (!waiting.isEmpty()) title += QStringLiteral(" — ") + waiting;
    if (!is_stand_in_server(base)) return title;
    return QStringLiteral(
               "%1 — 评测服务器是本项目的替身服务器(%2): 成绩和程序只存在本机, "
               "不会到达正式的评测服务器")
        .arg(title, without_end_slashes(base));
}

}  // namespace station
