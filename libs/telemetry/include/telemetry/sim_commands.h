#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/maze_geometry.h"
#include "telemetry/command.h"

namespace telemetry {

// The robot model's name in every simulator command.
inline constexpr const char* robot_model_name = "ZLN_Robot";

// The start pose: the centre of the start cell, facing north.
inline constexpr double start_pose_x = maze_geometry::start_centre;
inline constexpr double start_pose_y = maze_geometry::start_centre;
inline constexpr double start_pose_yaw = 1.5708;

// "gzserver" (headless) or "gazebo", with verbose output and the ROS 2 init and factory
// plug-ins, then the world file unchanged.
Command simulator_start_command(bool headless, const std::string& world_file);

// gz model -m ZLN_Robot -f MODEL -x -1.35 -y -1.35 -Y 1.5708
Command spawn_command(const std::string& robot_model_file);

// gz model -m ZLN_Robot -d
Command delete_command();

// gz model -m ZLN_Robot -f MODEL -x X -y Y -Y YAW, each number as its shortest text
// ("-1.35", "1.5708", "0.0").
Command respawn_command(const std::string& robot_model_file, double x, double y, double yaw);

// gz world -r
Command world_reset_command();

Command robot_camera_command();     // robotcam_node
Command overhead_camera_command();  // overheadcam_node

// The clean-up's kill list, in order: killall -9 gzserver, killall -9 gzclient, the
// contestant's contest.py and debug.py (contestant_kill), then the viewers robotcam_node and
// overheadcam_node (kill_program).
std::vector<Command> kill_list();

// The headless choice is shown only when key `flag` of section `system` is exactly "519";
// `flag` is empty when the key or its section is missing.
bool headless_choice_visible(const std::optional<std::string>& flag);

}  // namespace telemetry
