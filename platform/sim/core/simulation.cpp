/*
 * Runs the kinematic world. Robots spawned by name are stepped against the static collision index
 * and each other, and their odometry, laser and camera outputs, plus the world's own cameras, are
 * built and sent through Transport outlets when due and listened to. mutex_ guards the robots and
 * the clocks, and every step runs step_locked under it, whether from run_loop's real-time thread
 * or from step(). Each robot's drive command sits in a Command with its own mutex; where both
 * locks are held, mutex_ is taken first. view() copies the robots' prisms under mutex_ and renders
 * outside it.
 */
#include "simulation.h"

#include "laser_scan.h"
#include "render.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sim {

// Shared with the twist handler only through a weak_ptr, so a delivery after the robot is gone
// finds nothing to write to.
struct Simulation::Command {
    std::mutex mutex;
    double linear_x = 0, angular_z = 0;
};

// scan_out and next_scan run parallel to model.lasers by index, and camera_out, next_camera and
// camera_frames to model.cameras; an outlet is null when its topic is empty.
struct Simulation::Robot {
    std::string name;
    RobotModel model;
    PlanarState spawn;
    double z = 0;
    PlanarState state;
    double linear_x = 0, angular_z = 0;  // as moved in the last step
    std::shared_ptr<Command> command = std::make_shared<Command>();
    std::unique_ptr<Inlet> command_in;
    std::unique_ptr<Outlet<OdomData>> odom_out;
    std::vector<std::unique_ptr<Outlet<ScanData>>> scan_out;
    std::vector<std::unique_ptr<Outlet<ImageData>>> camera_out;
    double next_odom = 0;
    std::vector<double> next_scan, next_camera;
    std::vector<ImageData> camera_frames;  // reused from picture to picture
};

// statics caches the static scene so that down-looking frames only repaint the area robots
// covered.
struct Simulation::WorldCamera {
    CameraParams params;
    std::unique_ptr<Outlet<ImageData>> out;
    double next = 0;
    cv::Mat statics;
    // The last picture sent, and the box where robots were drawn on the statics in it.
    ImageData frame;
    cv::Rect drawn;
    bool frame_valid = false;
};

namespace {

// Footprint corners go through the pose while heights shift by its z alone, which fits the
// yaw-only poses that robot_prisms passes.
Prism placed(const Prism& p, const Pose& at) {
    Prism out = p;
    for (Vec2& v : out.foot) {
        const Vec3 w = at.apply({v.x, v.y, 0});
        v = {w.x, w.y};
    }
    out.zmin += at.p.z;
    out.zmax += at.p.z;
    return out;
}

// Stamps `image` and sizes it for the camera, keeping its pixels when the size is the same;
// the picture over its pixels.
cv::Mat prepare_image(ImageData& image, const CameraParams& params, double time) {
    image.header.stamp = stamp_of(time);
    image.header.frame_id = params.frame_id;
    image.width = static_cast<std::uint32_t>(params.width);
    image.height = static_cast<std::uint32_t>(params.height);
    image.encoding = "rgb8";
    image.step = image.width * 3;
    image.data.resize(static_cast<size_t>(image.step) * image.height);
    return cv::Mat(params.height, params.width, CV_8UC3, image.data.data());
}

}  // namespace

// The fence is the bounds of the collision index and is used only when the world has collisions;
// world cameras without a topic get no outlet and are left out.
Simulation::Simulation(WorldSpec world, Transport& transport)
    : world_(std::move(world)),
      transport_(transport),
      collisions_(world_.collisions),
      visuals_(world_.visuals) {
    if (!collisions_.empty()) {
        fenced_ = true;
        fence_ = collisions_.bounds();
    }
    for (const CameraParams& params : world_.cameras) {
        if (params.topic.empty()) continue;
        auto cam = std::make_unique<WorldCamera>();
        cam->params = params;
        cam->out = transport_.image(params.topic);
        cameras_.push_back(std::move(cam));
    }
}

// stop() comes first so that the thread no longer steps while robots and their outlets are
// released under mutex_.
Simulation::~Simulation() {
    stop();
    std::lock_guard<std::mutex> lock(mutex_);
    robots_.clear();
}

void Simulation::start() {
    // A joinable thread means the loop is running; after stop() has joined it, start() can launch
    // a new one.
    if (thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run_loop(); });
}

// Setting stopping_ under wake_mutex_ before notifying means run_loop either sees it at its next
// check or is woken from its wait at once.
void Simulation::stop() {
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Simulation::spawn(const std::string& name, RobotModel model, double x, double y, double z,
                       double yaw) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (robots_.count(name)) {
        throw RequestError("a model named \"" + name +
                           "\" is already in the world; delete it first (gz model -m " + name +
                           " -d)");
    }
    auto robot = std::make_unique<Robot>();
    robot->name = name;
    // The spawn pose is kept for reset and for odometry relative to the start.
    robot->spawn = {x, y, normalize_angle(yaw)};
    robot->state = robot->spawn;
    robot->z = z;
    robot->model = std::move(model);
    const RobotModel& m = robot->model;
    if (m.drive) {
        // The handler turns non-finite values into zero and takes only the Command's mutex, so a
        // delivery never waits on a step.
        std::weak_ptr<Command> slot = robot->command;
        robot->command_in = transport_.twist(m.drive->cmd_topic, [slot](double v, double w) {
            if (auto c = slot.lock()) {
                std::lock_guard<std::mutex> guard(c->mutex);
                c->linear_x = std::isfinite(v) ? v : 0;
                c->angular_z = std::isfinite(w) ? w : 0;
            }
        });
        if (m.drive->publish_odom) robot->odom_out = transport_.odom(m.drive->odom_topic);
    }
    for (const LaserSpec& l : m.lasers) {
        robot->scan_out.push_back(l.topic.empty() ? nullptr : transport_.scan(l.topic));
        // Each sensor is due at the current simulated time, so it fires on the next step.
        robot->next_scan.push_back(sim_time_);
    }
    for (const CameraParams& c : m.cameras) {
        robot->camera_out.push_back(c.topic.empty() ? nullptr : transport_.image(c.topic));
        robot->next_camera.push_back(sim_time_);
        robot->camera_frames.emplace_back();
    }
    robot->next_odom = sim_time_;
    robots_[name] = std::move(robot);
}

void Simulation::remove(const std::string& name) {
    // `gone` keeps the robot alive past the lock, so its outlets and subscription are destroyed
    // after mutex_ is released.
    std::unique_ptr<Robot> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = robots_.find(name);
        if (it == robots_.end()) {
            throw RequestError("no model named \"" + name + "\" is in the world");
        }
        gone = std::move(it->second);
        robots_.erase(it);
    }
}

void Simulation::reset(bool time, bool models) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zeroing the schedules with the clock makes every sensor due on the next step; left alone
    // they would wait until the clock reached their old next times.
    if (time) {
        sim_time_ = 0;
        for (auto& cam : cameras_) cam->next = 0;
    }
    for (auto& [name, robot] : robots_) {
        if (time) {
            robot->next_odom = 0;
            std::fill(robot->next_scan.begin(), robot->next_scan.end(), 0);
            std::fill(robot->next_camera.begin(), robot->next_camera.end(), 0);
        }
        // The pending command and the reported speeds are cleared too, so a robot stays at its
        // spawn pose until a new command arrives.
        if (models) {
            robot->state = robot->spawn;
            robot->linear_x = robot->angular_z = 0;
            std::lock_guard<std::mutex> guard(robot->command->mutex);
            robot->command->linear_x = robot->command->angular_z = 0;
        }
    }
}

void Simulation::set_paused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
}

std::vector<ModelInfo> Simulation::models() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ModelInfo> out;
    for (const auto& [name, r] : robots_) {
        out.push_back({name, r->model.source, r->state.x, r->state.y, r->z, r->state.yaw,
                       r->linear_x, r->angular_z});
    }
    return out;
}

// Copies every robot's info under the lock, then searches the copy.
bool Simulation::model(const std::string& name, ModelInfo& out) const {
    for (const ModelInfo& m : models()) {
        if (m.name == name) {
            out = m;
            return true;
        }
    }
    return false;
}

Stats Simulation::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Stats s;
    s.sim_time = sim_time_;
    s.real_time = real_time_;
    s.steps = steps_;
    // Built from steps_ and real_time_, which a time reset does not zero, so the factor covers the
    // whole run.
    s.real_time_factor = real_time_ > 0 ? steps_ * world_.step_size / real_time_ : 0;
    s.recent_real_time_factor = recent_rtf_;
    s.paused = paused_;
    s.models = robots_.size();
    return s;
}

void Simulation::step(int count) {
    // The lock is taken per step, so other callers can get in between the steps of a long count.
    for (int i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> lock(mutex_);
        step_locked();
    }
}

void Simulation::command(const std::string& name, double linear_x, double angular_z) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = robots_.find(name);
    if (it == robots_.end()) throw RequestError("no model named \"" + name + "\" is in the world");
    std::lock_guard<std::mutex> guard(it->second->command->mutex);
    it->second->command->linear_x = linear_x;
    it->second->command->angular_z = angular_z;
}

// True once `now` reaches `next`; 1e-9 absorbs rounding in summed steps. A schedule that fell
// behind restarts from now instead of firing on every step: period 0.1, next 0.2, now 0.5 gives
// true and next 0.6.
static bool due(double& next, double period, double now) {
    if (now + 1e-9 < next) return false;
    next += period;
    if (next <= now) next = now + period;
    return true;
}

std::vector<Prism> Simulation::robot_prisms(const Robot& robot, bool visuals) const {
    const Pose at = Pose::planar(robot.state.x, robot.state.y, robot.z, robot.state.yaw);
    std::vector<Prism> out;
    for (const Prism& p : visuals ? robot.model.visuals : robot.model.collisions) {
        out.push_back(placed(p, at));
    }
    return out;
}

// starts gets one entry per robot plus a final one, so robot k's visual prisms are
// visuals[starts[k]] up to visuals[starts[k + 1]], in robots_ order.
void Simulation::gather_dynamics(std::vector<Prism>& visuals, std::vector<size_t>& starts) const {
    visuals.clear();
    starts.clear();
    for (const auto& [name, robot] : robots_) {
        starts.push_back(visuals.size());
        for (Prism& p : robot_prisms(*robot, true)) visuals.push_back(std::move(p));
    }
    starts.push_back(visuals.size());
}

void Simulation::step_locked() {
    const double dt = world_.step_size;
    sim_time_ += dt;
    ++steps_;
    std::vector<Neighbour> all;
    // `all` holds positions from before any robot moves; each entry is updated right after its
    // robot moves, so later robots in map order meet earlier robots at their new places.
    for (const auto& [name, r] : robots_) all.push_back({r->state.x, r->state.y, r->model.radius});
    size_t index = 0;
    for (auto& [name, robot] : robots_) {
        double v = 0, w = 0;
        if (robot->model.drive) {
            std::lock_guard<std::mutex> guard(robot->command->mutex);
            v = robot->command->linear_x;
            w = robot->command->angular_z;
        }
        MotionWorld mw{&collisions_, {}, fenced_, fence_};
        // The robot skips itself by its position in `all`, which lines up with robots_ because
        // both walk the same unchanged map.
        for (size_t j = 0; j < all.size(); ++j) {
            if (j != index) mw.neighbours.push_back(all[j]);
        }
        const Body body{robot->model.radius, robot->z + robot->model.zmin,
                        robot->z + robot->model.zmax};
        const double moved = advance(robot->state, body, mw, v, w, dt);
        // The speed actually achieved: with dt 0.001 and 0.0005 m moved it reports 0.5 m/s,
        // whatever was commanded.
        robot->linear_x = moved / dt;
        robot->angular_z = w;
        all[index] = {robot->state.x, robot->state.y, robot->model.radius};
        ++index;
    }

    // Sensors that are due, each made only when someone listens.
    std::vector<Prism> dynamics;
    std::vector<size_t> starts;
    bool gathered = false;
    // Robot visuals are gathered at most once per step, and only when some camera is about to
    // draw.
    auto need_dynamics = [&] {
        if (!gathered) gather_dynamics(dynamics, starts);
        gathered = true;
    };
    const SceneView scene{&visuals_, &dynamics, world_.background, world_.ground_plane,
                          world_.ground};
    index = 0;
    for (auto& [name, robot] : robots_) {
        Robot& r = *robot;
        const RobotModel& m = r.model;
        // due() runs before wanted(), so the schedule advances even when nobody listens; wanted()
        // only decides whether the message is built.
        if (r.odom_out && due(r.next_odom, 1.0 / m.drive->rate, sim_time_) &&
            r.odom_out->wanted()) {
            OdomData odom;
            odom.stamp = stamp_of(sim_time_);
            odom.frame_id = m.drive->odom_frame;
            odom.child_frame_id = m.drive->base_frame;
            PlanarState p = r.state;
            // Without world_source the pose is given in the spawn frame: spawn (1, 0, π/2) and
            // state (1, 2, π/2) give dx 0, dy 2, c 0, s 1, hence x 2, y 0, yaw 0.
            if (!m.drive->world_source) {
                const double c = std::cos(r.spawn.yaw), s = std::sin(r.spawn.yaw);
                const double dx = p.x - r.spawn.x, dy = p.y - r.spawn.y;
                p = {c * dx + s * dy, -s * dx + c * dy, normalize_angle(p.yaw - r.spawn.yaw)};
            }
            odom.x = p.x;
            odom.y = p.y;
            odom.z = m.drive->world_source ? r.z : 0;
            // A rotation about z only: qz and qw are the sine and cosine of half the yaw, while qx
            // and qy stay 0.
            odom.qz = std::sin(p.yaw / 2);
            odom.qw = std::cos(p.yaw / 2);
            odom.linear_x = r.linear_x;
            odom.angular_z = r.angular_z;
            r.odom_out->send(std::move(odom));
        }
        for (size_t i = 0; i < m.lasers.size(); ++i) {
            const LaserSpec& l = m.lasers[i];
            if (!r.scan_out[i] || !due(r.next_scan[i], 1.0 / l.rate, sim_time_) ||
                !r.scan_out[i]->wanted()) {
                continue;
            }
            // Other robots enter the scan through their collision prisms; this robot is left out
            // so that the laser does not see its own body.
            std::vector<Prism> others;
            for (const auto& [other_name, other] : robots_) {
                if (other.get() == &r) continue;
                for (Prism& p : robot_prisms(*other, false)) others.push_back(std::move(p));
            }
            ScanData scan;
            scan.header.stamp = stamp_of(sim_time_);
            scan.header.frame_id = l.frame_id;
            scan.angle_min = static_cast<float>(l.min_angle);
            scan.angle_max = static_cast<float>(l.max_angle);
            // One sample gives an increment of 0; a span from -π to π over 360 samples gives
            // 2π/359.
            scan.angle_increment =
                l.samples > 1 ? static_cast<float>((l.max_angle - l.min_angle) / (l.samples - 1))
                              : 0;
            scan.scan_time = static_cast<float>(1.0 / l.rate);
            scan.range_min = static_cast<float>(l.range_min);
            scan.range_max = static_cast<float>(l.range_max);
            scan.ranges = laser_ranges(l, r.state, r.z, collisions_, others);
            scan.intensities.assign(scan.ranges.size(), 0.0f);
            r.scan_out[i]->send(std::move(scan));
        }
        for (size_t i = 0; i < m.cameras.size(); ++i) {
            if (!r.camera_out[i] || !due(r.next_camera[i], 1.0 / m.cameras[i].rate, sim_time_) ||
                !r.camera_out[i]->wanted()) {
                continue;
            }
            need_dynamics();
            CameraParams params = m.cameras[i];
            // The camera's mounting pose is composed onto the robot's current planar pose.
            params.pose = Pose::planar(r.state.x, r.state.y, r.z, r.state.yaw).then(params.pose);
            ImageData& image = r.camera_frames[i];
            cv::Mat picture = prepare_image(image, params, sim_time_);
            // Down-looking robot cameras repaint statics and robots in full every time, with no
            // cache.
            if (looks_down(params)) {
                render_projected_statics(params, scene, ChannelOrder::rgb, picture);
                render_projected_prisms(params, dynamics, ChannelOrder::rgb, picture);
            } else {
                // starts[index] and starts[index + 1] bound this robot's own prisms in dynamics;
                // they match because gather_dynamics and this loop both follow robots_ order.
                render_ahead(params, scene, starts[index], starts[index + 1], ChannelOrder::rgb,
                             picture);
            }
            // camera_frames[i] stays with the robot and is refilled next time, as the Outlet
            // contract allows.
            r.camera_out[i]->send(image);
        }
        ++index;
    }
    for (auto& cam : cameras_) {
        if (!due(cam->next, 1.0 / cam->params.rate, sim_time_) || !cam->out->wanted()) continue;
        need_dynamics();
        // cam->frame is reused with the same size, so its pixels from the last picture survive for
        // the partial repaint below.
        cv::Mat picture = prepare_image(cam->frame, cam->params, sim_time_);
        if (looks_down(cam->params)) {
            // The statics are rendered on first use and kept for the camera's lifetime.
            if (cam->statics.empty()) {
                render_projected_statics(cam->params, scene, ChannelOrder::rgb, cam->statics);
            }
            // Only where robots stood in the last picture need the statics back.
            if (!cam->frame_valid) {
                // The first picture gets the whole static scene.
                cam->statics.copyTo(picture);
            } else if (!cam->drawn.empty()) {
                cam->statics(cam->drawn).copyTo(picture(cam->drawn));
            }
            // The returned box is where robots were drawn; the next picture restores exactly that
            // area.
            cam->drawn = render_projected_prisms(cam->params, dynamics, ChannelOrder::rgb, picture);
            cam->frame_valid = true;
        } else {
            // World cameras pass the empty range 0 to 0, so no robot's prisms are singled out.
            render_ahead(cam->params, scene, 0, 0, ChannelOrder::rgb, picture);
        }
        cam->out->send(cam->frame);
    }
}

// Uses the first down-looking world camera at the requested size; otherwise frames the visuals'
// bounds, or -2..2 without visuals. For -2..2: span 4 × 1.05 + 0.2 = 4.4, z = 2.2 / tan(0.5235) ≈
// 3.81, far_clip ≈ 17.6.
CameraParams Simulation::view_camera(int width, int height) const {
    for (const CameraParams& c : world_.cameras) {
        if (looks_down(c)) {
            CameraParams out = c;
            out.width = width;
            out.height = height;
            return out;
        }
    }
    CameraParams out;
    out.width = width;
    out.height = height;
    Box2 b{-2, -2, 2, 2};
    if (!visuals_.empty()) b = visuals_.bounds();
    const double span = std::max(b.x1 - b.x0, b.y1 - b.y0) * 1.05 + 0.2;
    out.hfov = 1.047;
    const double z = span / 2 / std::tan(out.hfov / 2);
    out.pose = Pose::from_xyz_rpy((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, z, 0, M_PI / 2, M_PI / 2);
    out.far_clip = z * 2 + 10;
    return out;
}

cv::Mat Simulation::view(int width, int height) {
    const CameraParams cam = view_camera(width, height);
    std::vector<Prism> dynamics;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<size_t> starts;
        gather_dynamics(dynamics, starts);
    }
    std::lock_guard<std::mutex> lock(view_mutex_);
    // The static picture is rebuilt only on first use or when the size changes; each call draws
    // the robots onto a clone of it.
    if (view_statics_.empty() || view_w_ != width || view_h_ != height) {
        const SceneView scene{&visuals_, nullptr, world_.background, world_.ground_plane,
                              world_.ground};
        render_projected_statics(cam, scene, ChannelOrder::bgr, view_statics_);
        view_w_ = width;
        view_h_ = height;
    }
    cv::Mat out = view_statics_.clone();
    render_projected_prisms(cam, dynamics, ChannelOrder::bgr, out);
    return out;
}

void Simulation::run_loop() {
    using clock = std::chrono::steady_clock;
    // Wall seconds per step: a step of 0.001 s at factor 1 gives 1 ms, at factor 2 gives 0.5 ms.
    const double period = world_.step_size / world_.real_time_factor;
    auto ref = clock::now();
    auto last = ref;
    auto sample_wall = ref;
    unsigned long long sample_steps = 0;
    unsigned long long done = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> lk(wake_mutex_);
            if (stopping_) return;
        }
        bool paused;
        unsigned long long steps_now;
        const auto now = clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            paused = paused_;
            // real_time_ grows only by wall time spent unpaused, and the recent factor is
            // recomputed from the steps in each window of at least one second.
            if (!paused) real_time_ += std::chrono::duration<double>(now - last).count();
            steps_now = steps_;
            const double window = std::chrono::duration<double>(now - sample_wall).count();
            if (window >= 1.0) {
                recent_rtf_ = (steps_now - sample_steps) * world_.step_size / window;
                sample_wall = now;
                sample_steps = steps_now;
            }
        }
        last = now;
        if (paused) {
            // Restarting ref and done means time spent paused is not owed as steps after resuming.
            ref = now;
            done = 0;
            std::unique_lock<std::mutex> lk(wake_mutex_);
            wake_.wait_for(lk, std::chrono::milliseconds(10), [this] { return stopping_; });
            continue;
        }
        const double elapsed = std::chrono::duration<double>(now - ref).count();
        // Steps the wall clock asks for since ref, less those already run.
        auto owed = static_cast<long long>(elapsed / period) - static_cast<long long>(done);
        // At most 0.25 s of steps run at once: with a 1 ms period the burst is 250, so owing 1000
        // marks 750 as done and runs 250.
        const long long burst = std::max(1LL, static_cast<long long>(0.25 / period));
        if (owed > burst) {
            // Fell far behind (the machine was busy): drop the backlog rather than race.
            done += static_cast<unsigned long long>(owed - burst);
            owed = burst;
        }
        for (long long i = 0; i < owed; ++i) {
            // The lock is taken per step so that requests and view() can get in between steps.
            std::lock_guard<std::mutex> lock(mutex_);
            step_locked();
            ++done;
        }
        // Wakes when the next step is due, but no sooner than 2 ms from now, so periods under 2 ms
        // are run in small batches rather than one at a time.
        const auto next = ref + std::chrono::duration_cast<clock::duration>(
                                    std::chrono::duration<double>((done + 1) * period));
        const auto soonest = clock::now() + std::chrono::milliseconds(2);
        std::unique_lock<std::mutex> lk(wake_mutex_);
        // The predicate ends the wait early once stop() sets stopping_.
        wake_.wait_until(lk, std::max(next, soonest), [this] { return stopping_; });
    }
}

}  // namespace sim
