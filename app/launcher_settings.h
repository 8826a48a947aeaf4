// The launcher's own settings file "launcher.ini" in the working directory, section
// [launcher]: where the station program lies and the three download addresses. The
// shared "config.ini" is the station's; of it the launcher uses only system/sudo.
// Also the pinned fingerprint of the signing key and the time bounds (seconds).
#pragma once

#include <QString>

struct LauncherSettings {
    QString station = QStringLiteral("arena");  // the station program, relative to the folder
    QString ros2_mirror;                        // ROS 2 package repository of a mirror
    QString ros_key;                            // the ROS package signing key
    QString model_script;                       // the Gazebo model download script
    QString model_script_sha256;                // its expected SHA-256, hex
    QString ros_key_fingerprint;                // the signing key's fingerprint, pinned
    int step_timeout_s = 7200;                  // bound of every step program
    int sudo_timeout_s = 60;                    // bound of the password check
    QString problem;  // why the file could not be used; empty when read or absent
};

// Reads the file; a missing file gives the defaults, an unreadable or malformed one the
// defaults with `problem` set.
LauncherSettings read_launcher_settings(const QString& path);
