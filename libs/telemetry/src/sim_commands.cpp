/*
 * Builds the simulator commands as program and argument lists. These cover starting the simulator,
 * spawning, deleting and respawning the robot model, resetting the world, starting the camera
 * viewers, and the clean-up kill list. Spawning is respawning at the start pose.
 */
#include "telemetry/sim_commands.h"

#include "common/number_text.h"
#include "program_names/program_names.h"

namespace telemetry {

Command simulator_start_command(bool headless, const std::string& world_file) {
    return {
        headless ? program_names::sim_server : program_names::sim_launcher,
        {"--verbose", "-s", "libgazebo_ros_init.so", "-s", "libgazebo_ros_factory.so", world_file}};
}

Command spawn_command(const std::string& robot_model_file) {
    // Going through respawn_command keeps the argument order and number format the same for the
    // first spawn and every later one.
    return respawn_command(robot_model_file, start_pose_x, start_pose_y, start_pose_yaw);
}

Command delete_command() {
    return {program_names::sim_tool, {"model", "-m", robot_model_name, "-d"}};
}

Command respawn_command(const std::string& robot_model_file, double x, double y, double yaw) {
    return {
        program_names::sim_tool,
        {"model", "-m", robot_model_name, "-f", robot_model_file, "-x", common::shortest_text(x),
         "-y", common::shortest_text(y), "-Y", common::shortest_text(yaw)}};
}

Command world_reset_command() { return {program_names::sim_tool, {"world", "-r"}}; }

Command robot_camera_command() { return {program_names::robot_viewer, {}}; }

Command overhead_camera_command() { return {program_names::overhead_viewer, {}}; }

std::vector<Command> kill_list() {
    // The simulator server and window are killed by process name. The contestant files are killed
    // by a pattern on the python3 command line that runs them.
    std::vector<Command> kills = {
        {"killall", {"-9", program_names::sim_server}},
        {"killall", {"-9", program_names::sim_window}},
        contestant_kill(contest_program_file),
        contestant_kill(debug_program_file),
    };
    // The viewers follow the contestant kills, in the order of program_names::viewers.
    for (const char* viewer : program_names::viewers) kills.push_back(kill_program(viewer));
    return kills;
}

bool headless_choice_visible(const std::optional<std::string>& flag) {
    // An absent flag, or any other text including one with blanks around "519", keeps the choice
    // hidden.
    return flag && *flag == "519";
}

}  // namespace telemetry
