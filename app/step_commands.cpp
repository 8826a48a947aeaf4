/*
 * Helpers for the install steps that need no window. They check download addresses and the model
 * script's SHA-256, and they supply the shell script and sudo options that write the ROS 2 source
 * line. They also split program output into lines, name the steps, append to shell start files and
 * strip file contents from settings errors. The functions share no state; each one returns a value
 * or an error text.
 */
#include "step_commands.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

bool valid_download_address(const QString& address) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://[^\\s]+$"));
    // Control characters are refused first, because \s in the pattern does not cover all of them.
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
    // A missing first input line leaves the password empty. Empty output from dpkg or lsb_release
    // ends the script with a message and exit 1. The password line and the source line go together
    // as tee's input through sudo.
    return QStringLiteral(
        "IFS= read -r password || password=\n"
        "arch=$(dpkg --print-architecture) && [ -n \"$arch\" ] || "
        "{ echo 'dpkg --print-architecture printed no architecture'; exit 1; }\n"
        "codename=$(lsb_release -cs) && [ -n \"$codename\" ] || "
        "{ echo 'lsb_release -cs printed no release code name'; exit 1; }\n"
        "{ printf '%s\\n' \"$password\"; "
        "printf 'deb [arch=%s signed-by=%s] %s %s main\\n' \"$arch\" \"$2\" \"$1\" \"$codename\"; "
        "} | "
        "sudo -S -k -p '' tee /etc/apt/sources.list.d/ros2.list >/dev/null\n");
}

QStringList sudo_options() {
    // The empty string is the value of -p, so it must stay directly after it.
    return {QStringLiteral("-S"), QStringLiteral("-k"), QStringLiteral("-p"), QString()};
}

QStringList output_lines(const QByteArray& output) {
    QString text = QString::fromUtf8(output);
    // For example "a\r\nb\n" gives "a" and "b", and "\n" gives no lines at all.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    QStringList lines;
    if (!text.isEmpty()) lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

QString step_title(double id) {
    struct Title {
        double id;
        const char* text;
    };
    static const Title titles[] = {
        {0.1, "获取系统包更新"},
        {0.2, "开始系统包升级"},
        {0.3, "安装curl"},
        {1, "1.更换国内源, 华为源"},
        {2.1, "2.1安装依赖软件"},
        {2.2, "2.2下载秘钥"},
        {2.3, "2.3添加秘钥"},
        {3.1, "3.1获取系统包更新"},
        {3.2, "3.2开始系统包升级"},
        {4, "4.安装ROS2——Humble"},
        {5, "5.安装额外依赖"},
        {7, "7.安装功能包编译工具 colcon"},
        {8, "8.测试ROS2是否安装成功"},
        {9, "9.安装Gazebo11"},
        {111, "11.下载Gazebo模型脚本"},
        {11, "11.安装Gazebo模型"},
        {12, "12.安装ROS2和Gazebo之间通信的桥梁: gazebo_ros_pkgs"},
        {21, "安装转换工具tf"},
        {22, "安装Python包管理工具pip"},
        {23, "安装Python第三方库"},
    };
    // Exact == on doubles: the step numbers are only ever set from these same literals.
    for (const Title& title : titles) {
        if (title.id == id) return QString::fromUtf8(title.text);
    }
    // An id that is not listed gets a generic title with its number; for example 6 gives "步骤6".
    return QStringLiteral("步骤%1").arg(id);
}

bool sha256_matches(const QString& path, const QString& expected_hex) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString expected = expected_hex.trimmed().toLower();
    // A malformed expected value fails before the file is even opened.
    if (!hex.match(expected).hasMatch()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole file; a read error gives false instead of a hash of part of the
    // file.
    if (!hash.addData(&file)) return false;
    return QString::fromLatin1(hash.result().toHex()) == expected;
}

QString append_lines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return file.errorString();
    QByteArray text;
    // Checking the last byte keeps the new lines from joining a last line that has no line end. An
    // empty file gets no leading line end.
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        if (file.read(1) != "\n") text += '\n';
    }
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    // ReadWrite opens at position 0, so the write must first move to the end, or it would
    // overwrite the start of the file.
    file.seek(file.size());
    if (file.write(text) != text.size() || !file.flush()) return file.errorString();
    return QString();
}

QStringList ros_environment_lines(int ros_domain_id) {
    return {QStringLiteral("source /opt/ros/humble/setup.bash"),
            QStringLiteral("export ROS_DOMAIN_ID=") + QString::number(ros_domain_id)};
}

QString settings_problem_without_values(const QString& message) {
    static const QRegularExpression line(QStringLiteral(" 第 (\\d+) 行："));
    QStringList numbers;
    auto matches = line.globalMatch(message);
    while (matches.hasNext()) numbers << matches.next().captured(1);
    if (!numbers.isEmpty()) {
        return QStringLiteral("第%1行格式错误").arg(numbers.join(QStringLiteral(", ")));
    }
    // Errors without a line (cannot open, not UTF-8) name the file and the cause only.
    return message;
}
