/*
 * Reads the [launcher] section of launcher.ini into LauncherSettings, starting from the struct's
 * own defaults. A missing file returns those defaults untouched. Any settings::Error, whether from
 * reading the file or from a bad time value, throws away every value read so far and returns fresh
 * defaults with only `problem` set.
 */
#include "launcher_settings.h"

#include <QFileInfo>

#include "settings/settings.h"

LauncherSettings read_launcher_settings(const QString& path) {
    LauncherSettings result;
    if (!QFileInfo::exists(path)) return result;
    try {
        settings::Settings file;
        file.read_file(path);
        const QString section = QStringLiteral("launcher");
        // station keeps its default when the key is absent, while the other texts become empty.
        result.station = file.get(section, QStringLiteral("station"), result.station);
        result.ros2_mirror = file.get(section, QStringLiteral("ros2_mirror"), QString());
        result.ros_key = file.get(section, QStringLiteral("ros_key"), QString());
        result.model_script = file.get(section, QStringLiteral("model_script"), QString());
        result.model_script_sha256 =
            file.get(section, QStringLiteral("model_script_sha256"), QString());
        result.ros_key_fingerprint =
            file.get(section, QStringLiteral("ros_key_fingerprint"), QString());
        // A blank or missing value keeps the fallback. For example "90" gives 90, while "0", "abc"
        // or "90000" throw, and the catch below turns that into defaults with the message.
        const auto seconds = [&](const char* key, int fallback) {
            const QString text = file.get(section, QLatin1String(key), QString()).trimmed();
            if (text.isEmpty()) return fallback;
            bool ok = false;
            const int value = text.toInt(&ok);
            if (!ok || value < 1 || value > 86400) {
                throw settings::Error(
                    QStringLiteral("%1: %2 must be a whole number of seconds from 1 to 86400")
                        .arg(path, QLatin1String(key)));
            }
            return value;
        };
        result.step_timeout_s = seconds("step_timeout", result.step_timeout_s);
        result.sudo_timeout_s = seconds("sudo_timeout", result.sudo_timeout_s);
    } catch (const settings::Error& e) {
        LauncherSettings defaults;
        defaults.problem = QString::fromStdString(e.what());
        return defaults;
    }
    return result;
}
