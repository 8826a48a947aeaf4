#pragma once

// The server side of the gz control protocol: HTTP on loopback at GAZEBO_MASTER_URI.
//   POST /model/spawn?name=N&x=&y=&z=&yaw=&source=FILE   body: the model file's text
//   POST /model/delete?name=N        GET /model/info?name=N
//   POST /world/reset?time=1&models=1   POST /world/pause?value=1|0   POST /world/step
//   GET /stats   GET /status   GET /view?width=W&height=H (raw BGR bytes)
// Every answer is plain text; a refused request says why with a 4xx status.

#include "simulation.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace sim {

class ControlServer {
public:
    ControlServer(Simulation& sim, bool verbose);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // False, with the reason in `error`, when the address cannot be bound.
    bool bind(const std::string& host, int port, std::string& error);
    void start();
    void stop();

private:
    void routes();
    Simulation& sim_;
    bool verbose_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
};

}  // namespace sim
