/*
 * Serves the simulator's control protocol over HTTP. The constructor configures an httplib server
 * and registers one handler per route. bind claims the address, and start then runs the listen
 * loop on a background thread until stop. Handlers read query parameters, call the shared
 * Simulation and reply in plain text. They refuse a request by throwing, and the exception handler
 * set in the constructor turns each exception type into a status code. Handlers run on a pool of
 * four threads, so several requests may be inside the Simulation at once.
 */
#include "control_server.h"

#include "command_line.h"
#include "robot_model.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

namespace sim {

namespace {

// A missing parameter takes the fallback. A present one goes through parse_number, with a label
// naming the parameter for its message.
double number_param(const httplib::Request& req, const char* key, double fallback) {
    if (!req.has_param(key)) return fallback;
    return parse_number(req.get_param_value(key), std::string("parameter ") + key);
}

// A missing name reads as empty, so both absence and "name=" raise the UsageError, which the
// exception handler answers with 400.
std::string name_param(const httplib::Request& req) {
    const std::string name = req.get_param_value("name");
    if (name.empty()) throw UsageError("the request names no model (parameter name)");
    return name;
}

// Every reply ends in a newline, which the gz client strips before showing an error body.
void reply(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Seventeen significant digits let any double round-trip through its text, so a client parses back
// the same value.
std::string fmt(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

}  // namespace

ControlServer::ControlServer(Simulation& sim, bool verbose)
    : sim_(sim), verbose_(verbose), http_(std::make_unique<httplib::Server>()) {
    // Caps a request body, such as the spawned model's text, at 16 MiB.
    http_->set_payload_max_length(16 * 1024 * 1024);
    // The library's default also sets SO_REUSEPORT, which would let a second server share
    // the address and take half of the requests: only one server may own it.
    http_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // With four worker threads, up to four requests run at once, each calling into sim_.
    http_->new_task_queue = [] { return new httplib::ThreadPool(4); };
    // Maps the type of a thrown exception to a status: a usage or model file error gives 400, a
    // RequestError gives 409, and anything else gives 500 with its message.
    http_->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            try {
                std::rethrow_exception(ep);
            } catch (const UsageError& e) {
                reply(res, 400, e.what());
            } catch (const ModelFileError& e) {
                reply(res, 400, e.what());
            } catch (const RequestError& e) {
                reply(res, 409, e.what());
            } catch (const std::exception& e) {
                reply(res, 500, std::string("the server failed: ") + e.what());
            } catch (...) {
                reply(res, 500, "the server failed");
            }
        });
    if (verbose_) {
        http_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // Requests to /view, /stats and /status are left out of the log.
            if (req.path == "/view" || req.path == "/stats" || req.path == "/status") return;
            std::cout << "[Msg] " << req.method << " " << req.path << " -> " << res.status
                      << std::endl;
        });
    }
    // Routes are registered here, before bind, so every path is known once listening begins.
    routes();
}

ControlServer::~ControlServer() { stop(); }

bool ControlServer::bind(const std::string& host, int port, std::string& error) {
    // errno is cleared first so the message cites only an errno set by this bind attempt.
    errno = 0;
    if (http_->bind_to_port(host, port)) return true;
    error = "cannot listen at " + host + ":" + std::to_string(port) +
            (errno ? std::string(" (") + std::strerror(errno) + ")" : std::string()) +
            "; another server may be running there: end it, or set GAZEBO_MASTER_URI to a free "
            "port";
    return false;
}

void ControlServer::start() {
    // Runs the accept loop on its own thread. It needs a successful bind first and returns when
    // stop is called.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
}

void ControlServer::stop() {
    // Stopping the server is what ends listen_after_bind and lets the join return. Joining first
    // would wait for a loop that never ends.
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

void ControlServer::routes() {
    http_->Post("/model/spawn", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = name_param(req);
        // source defaults to the model name and prefixes each warning printed below.
        const std::string source = req.has_param("source") ? req.get_param_value("source") : name;
        const double x = number_param(req, "x", 0), y = number_param(req, "y", 0);
        const double z = number_param(req, "z", 0), yaw = number_param(req, "yaw", 0);
        // The request body is the model file's text. A parse failure throws out of the handler and
        // is answered by the exception handler.
        RobotModel model = parse_robot_model(req.body, source);
        if (verbose_) {
            for (const std::string& w : model.warnings)
                std::cout << "[Wrn] " << source << ": " << w << std::endl;
        }
        // Anything spawn throws reaches the exception handler; a RequestError there becomes 409.
        sim_.spawn(name, std::move(model), x, y, z, yaw);
        reply(res, 200, "spawned " + name);
    });
    http_->Post("/model/delete", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = name_param(req);
        // The RequestError is caught here so that a refused removal answers 404 rather than the
        // 409 the exception handler would give.
        try {
            sim_.remove(name);
        } catch (const RequestError& e) {
            return reply(res, 404, e.what());
        }
        reply(res, 200, "deleted " + name);
    });
    http_->Get("/model/info", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = name_param(req);
        ModelInfo m;
        if (!sim_.model(name, m))
            return reply(res, 404, "no model named \"" + name + "\" is in the world");
        // The pose is six numbers, x y z roll pitch yaw, with roll and pitch always written as 0.
        reply(res, 200,
              "name " + m.name + "\nsource " + m.source + "\npose " + fmt(m.x) + " " + fmt(m.y) +
                  " " + fmt(m.z) + " 0 0 " + fmt(m.yaw) + "\nlinear_x " + fmt(m.linear_x) +
                  "\nangular_z " + fmt(m.angular_z));
    });
    http_->Post("/world/reset", [this](const httplib::Request& req, httplib::Response& res) {
        // A missing parameter reads as empty, which is not "0", so both resets default to on. Only
        // an explicit 0 turns one off.
        const bool time = req.get_param_value("time") != "0";
        const bool models = req.get_param_value("models") != "0";
        sim_.reset(time, models);
        reply(res, 200, "reset");
    });
    http_->Post("/world/pause", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string v = req.get_param_value("value");
        // The value must be exactly "1" or "0"; a missing value or "true" is refused with 400.
        if (v != "1" && v != "0") throw UsageError("parameter value must be 1 or 0");
        sim_.set_paused(v == "1");
        reply(res, 200, v == "1" ? "paused" : "running");
    });
    http_->Post("/world/step", [this](const httplib::Request&, httplib::Response& res) {
        // Exactly one step per request; the route reads no count.
        sim_.step(1);
        reply(res, 200, "stepped");
    });
    http_->Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
        const Stats s = sim_.stats();
        reply(res, 200,
              "sim_time " + fmt(s.sim_time) + "\nreal_time " + fmt(s.real_time) +
                  "\nreal_time_factor " + fmt(s.real_time_factor) + "\nrecent_real_time_factor " +
                  fmt(s.recent_real_time_factor) + "\nsteps " + std::to_string(s.steps) +
                  "\npaused " + (s.paused ? "1" : "0") + "\nmodels " + std::to_string(s.models));
    });
    http_->Get("/status", [this](const httplib::Request&, httplib::Response& res) {
        reply(res, 200, "gzserver\nworld " + sim_.world().source);
    });
    http_->Get("/view", [this](const httplib::Request& req, httplib::Response& res) {
        const double w = number_param(req, "width", 800), h = number_param(req, "height", 800);
        // The range test is negated so that a NaN size also fails it and is refused.
        if (!(w >= 16 && w <= 4096 && h >= 16 && h <= 4096)) {
            throw UsageError("width and height must lie from 16 to 4096");
        }
        const cv::Mat view = sim_.view(static_cast<int>(w), static_cast<int>(h));
        res.status = 200;
        // The size headers are taken from the returned image, so they describe the bytes actually
        // sent.
        res.set_header("X-Width", std::to_string(view.cols));
        res.set_header("X-Height", std::to_string(view.rows));
        // Copies rows × cols × 3 bytes, three per pixel; for example, 640×480 gives 921600 bytes.
        res.set_content(std::string(reinterpret_cast<const char*>(view.data), view.total() * 3),
                        "application/octet-stream");
    });
}

}  // namespace sim
