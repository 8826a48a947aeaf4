// Simulation link: a level chosen in the level selector whose world file is not on disk is
// said at once, not only when the simulator cannot load it.
#include <QFileInfo>

#include "common/guard.h"
#include "menus/user_dialogs.h"
#include "sim_link/sim_commands_qt.h"
#include "window/mydemo.h"

namespace {
const QString missing_world_title = QStringLiteral("关卡世界文件不存在");
}  // namespace

void Mydemo::gazebo_level_chosen(const QString& level) {
    common::guard("gazebo_level_chosen", [&] {
        const QString world = level_entry(*config, QStringLiteral("maze"), level);
        if (QFileInfo(world).isFile()) return station::close_notice(this, missing_world_title);
        station::show_notice(
            this, missing_world_title,
            QStringLiteral("关卡 \"%1\" 的世界文件 \"%2\" 不存在，仿真器无法载入这个关卡。\n\n"
                           "请把该文件放回原处，或在 模型 菜单的 迷宫模型更改 中为这个关卡另选一个"
                           "世界文件，然后再按 启动仿真。")
                .arg(level, world.isEmpty() ? QStringLiteral("(空)") : world));
    });
}
