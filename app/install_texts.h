// Fixed texts of the installer window's panes.
#pragma once

#include <QString>
#include <QStringList>

namespace texts {

// Fixed separator lines, kept as shared constants, unlike the intro's tilde rule, which is built
// on each call.
inline const QString rule = QStringLiteral("~~~~~~~~~~~~~~~~~~~~~~");
inline const QString star = QStringLiteral("~*~*~*~*~*~*~*~*~*~");

// The lines of the intro pane. A rule of 62 tildes stands above the three button descriptions,
// another between them and the three notes, and a last one below. Each line in between is a fixed
// text set between bars.
inline QStringList intro() {
    const QString tildes(62, QLatin1Char('~'));
    return {
        tildes,
        QStringLiteral("|    点击“一键安装”, 将进行安装前准备工作, 并自动安装ROS2和Gazebo.   |"),
        QStringLiteral("|                  下载文件较多, 安装时间可能超过20分钟            |"),
        QStringLiteral("|    点击“一键配置”, 将自动配置评测系统运行环境.                    |"),
        QStringLiteral("|    点击“一键启动”, 将启动评测系统.                              |"),
        tildes,
        QStringLiteral("| ** 所有功能均需要连接网络，请保持网络畅通.                        |"),
        QStringLiteral("| ** 本工具&评测系统运行过程中，请勿关闭终端窗口.                    |"),
        QStringLiteral("| ** 在进行安装前准备工作时，可能弹窗要求重启电脑，请选择重启.         |"),
        tildes,
    };
}

inline const QString password_tool_tip =
    QStringLiteral("请输入Ubuntu用户密码; 留空时使用配置文件中保存的密码");

}  // namespace texts
