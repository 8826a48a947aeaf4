#include "station_life/stand_in_server.h"

#include <QRegularExpression>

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

int stand_in_port(const QString& base) {
    // The form that tools/start.sh takes, after its trailing slashes.
    static const QRegularExpression local(QStringLiteral("^http://127\\.0\\.0\\.1:([0-9]{1,5})$"));
    const QRegularExpressionMatch match = local.match(without_end_slashes(base));
    const int port = match.hasMatch() ? match.captured(1).toInt() : 0;
    return port <= 65535 ? port : 0;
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
