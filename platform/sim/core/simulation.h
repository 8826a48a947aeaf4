#pragma once

// The kinematic world: the loaded world, the spawned robots, stepping in real time and the
// sensors that publish through a Transport.

#include "motion.h"
#include "robot_model.h"
#include "transport.h"
#include "world_file.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// A request the world refuses (a name taken or unknown); the message says which and why.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelInfo {
    std::string name, source;
    double x = 0, y = 0, z = 0, yaw = 0;
    double linear_x = 0, angular_z = 0;
};

struct Stats {
    double sim_time = 0;                 // seconds simulated since the start or the last time reset
    double real_time = 0;                // seconds of wall clock while running (not paused)
    double real_time_factor = 0;         // sim_time / real_time over the whole run
    double recent_real_time_factor = 0;  // over about the last second
    unsigned long long steps = 0;
    bool paused = false;
    size_t models = 0;
};

class Simulation {
public:
    Simulation(WorldSpec world, Transport& transport);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Steps in real time on a thread of its own until stop() or destruction.
    void start();
    void stop();

    // Adds a robot at the pose; throws RequestError when the name is taken.
    void spawn(const std::string& name, RobotModel model, double x, double y, double z, double yaw);
    // Throws RequestError when no model has that name.
    void remove(const std::string& name);
    // Time back to zero and/or every robot back to its spawn pose at rest.
    void reset(bool time, bool models);
    void set_paused(bool paused);

    std::vector<ModelInfo> models() const;
    bool model(const std::string& name, ModelInfo& out) const;
    Stats stats() const;

    // Runs `count` steps now (tests; also while the real-time thread is stopped).
    void step(int count = 1);
    // The command of a robot's drive, as a twist message would set it.
    void command(const std::string& name, double linear_x, double angular_z);

    // The overhead view (BGR) at the given size for the client window.
    cv::Mat view(int width, int height);

    const WorldSpec& world() const { return world_; }
    const ObstacleIndex& obstacles() const { return collisions_; }

private:
    struct Command;
    struct Robot;
    struct WorldCamera;

    void step_locked();
    void run_loop();
    std::vector<Prism> robot_prisms(const Robot& robot, bool visuals) const;
    void gather_dynamics(std::vector<Prism>& visuals, std::vector<size_t>& starts) const;
    CameraParams view_camera(int width, int height) const;

    WorldSpec world_;
    Transport& transport_;
    ObstacleIndex collisions_;
    ObstacleIndex visuals_;
    bool fenced_ = false;
    Box2 fence_;
    std::vector<std::unique_ptr<WorldCamera>> cameras_;

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Robot>> robots_;
    double sim_time_ = 0;
    unsigned long long steps_ = 0;
    bool paused_ = false;
    double real_time_ = 0;
    double recent_rtf_ = 0;

    std::mutex view_mutex_;
    cv::Mat view_statics_;
    int view_w_ = 0, view_h_ = 0;

    std::thread thread_;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace sim
