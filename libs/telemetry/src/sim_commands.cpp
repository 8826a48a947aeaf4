#include "telemetry/sim_commands.h"

#include "common/number_text.h"

namespace telemetry {

Command simulator_start_command(bool headless, const std::string& world_file) {
    return {
        headless ? "gzserver" : "gazebo",
        {"--verbose", "-s", "libgazebo_ros_init.so", "-s", "libgazebo_ros_factory.so", world_file}};
}

Command spawn_command(const std::string& robot_model_file) {
    return respawn_command(robot_model_file, start_pose_x, start_pose_y, start_pose_yaw);
}

Command delete_command() { return {"gz", {"model", "-m", robot_model_name, "-d"}}; }

Command respawn_command(const std::string& robot_model_file, double x, double y, double yaw) {
    return {
        "gz",
        {"model", "-m", robot_model_name, "-f", robot_model_file, "-x", common::shortest_text(x),
         "-y", common::shortest_text(y), "-Y", common::shortest_text(yaw)}};
}

Command world_reset_command() { return {"gz", {"world", "-r"}}; }

Command robot_camera_command() { return {"robotcam_node", {}}; }

Command overhead_camera_command() { return {"overheadcam_node", {}}; }

std::vector<Command> kill_list() {
    return {
        {"killall", {"-9", "gzserver"}},
        {"killall", {"-9", "gzclient"}},
        contestant_kill(contest_program_file),
        contestant_kill(debug_program_file),
        kill_program(robot_camera_command().program),
        kill_program(overhead_camera_command().program),
    };
}

bool headless_choice_visible(const std::optional<std::string>& flag) {
    return flag && *flag == "519";
}

}  // namespace telemetry
