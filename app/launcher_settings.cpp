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
        result.station = file.get(section, QStringLiteral("station"), result.station);
        result.ros2_mirror = file.get(section, QStringLiteral("ros2_mirror"), QString());
        result.ros_key = file.get(section, QStringLiteral("ros_key"), QString());
        result.model_script = file.get(section, QStringLiteral("model_script"), QString());
        result.model_script_sha256 =
            file.get(section, QStringLiteral("model_script_sha256"), QString());
    } catch (const settings::Error& e) {
        LauncherSettings defaults;
        defaults.problem = QString::fromStdString(e.what());
        return defaults;
    }
    return result;
}
