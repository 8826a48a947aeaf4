#include "step_commands.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

bool valid_download_address(const QString& address) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://[^\\s]+$"));
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control) return false;
    }
    return form.match(address).hasMatch();
}

QString address_problem(const QString& address, const QString& what, const QString& key) {
    if (address.isEmpty()) {
        return QStringLiteral("launcher.ini中没有设置%1([launcher]节的%2)").arg(what, key);
    }
    if (!valid_download_address(address)) {
        return QStringLiteral("launcher.ini中的%1无效: %2").arg(what, address);
    }
    return QString();
}

QString source_list_script() {
    return QStringLiteral(
        "arch=$(dpkg --print-architecture) && [ -n \"$arch\" ] || "
        "{ echo 'dpkg --print-architecture printed no architecture'; exit 1; }\n"
        "codename=$(lsb_release -cs) && [ -n \"$codename\" ] || "
        "{ echo 'lsb_release -cs printed no release code name'; exit 1; }\n"
        "printf 'deb [arch=%s] %s %s main\\n' \"$arch\" \"$1\" \"$codename\" | "
        "sudo -n tee /etc/apt/sources.list.d/ros2.list >/dev/null\n");
}

bool sha256_matches(const QString& path, const QString& expected_hex) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString expected = expected_hex.trimmed().toLower();
    if (!hex.match(expected).hasMatch()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return false;
    return QString::fromLatin1(hash.result().toHex()) == expected;
}

QString append_lines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return file.errorString();
    QByteArray text;
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        if (file.read(1) != "\n") text += '\n';
    }
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    file.seek(file.size());
    if (file.write(text) != text.size() || !file.flush()) return file.errorString();
    return QString();
}

QStringList ros_environment_lines(int ros_domain_id) {
    return {QStringLiteral("source /opt/ros/humble/setup.bash"),
            QStringLiteral("export ROS_DOMAIN_ID=") + QString::number(ros_domain_id)};
}

QString without_quoted_text(const QString& message) {
    static const QRegularExpression quoted(QStringLiteral("'[^'\\n]*'"));
    QString result = message;
    return result.replace(quoted, QStringLiteral("'...'"));
}
