// gzserver [options] [WORLD]: the kinematic maze simulator's server.

#include "command_line.h"
#include "common/guard.h"
#include "common/stop_signals.h"
#include "control_server.h"
#include "master_uri.h"
#include "simulation.h"
#include "transport_factory.h"
#include "world_file.h"

#include <common/guard.h>

#include <malloc.h>
#include <pthread.h>
#include <csignal>
#include <iostream>

static int run_gzserver(int argc, char** argv) {
    common::set_program_name("gzserver");
    // Every thread started below inherits this mask; main waits for the signals itself.
    const sigset_t stop_signals = common::block_stop_signals();
    // A client that goes away in the middle of an answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Camera frames of megabytes are serialized into fresh buffers at every picture: keep
    // freed memory for the next one instead of handing it back and faulting it in again.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);

    sim::ServerOptions options;
    try {
        options = sim::parse_server_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const sim::UsageError& e) {
        std::cerr << "gzserver: " << e.what() << "\n" << sim::server_usage("gzserver");
        return 2;
    }
    if (options.help) {
        std::cout << sim::server_usage("gzserver");
        return 0;
    }
    if (options.version) {
        std::cout << "gzserver: kinematic maze simulator 1.0\n";
        return 0;
    }
    try {
        const sim::MasterAddress address = sim::master_address();
        sim::WorldSpec world =
            options.world.empty() ? sim::empty_world() : sim::load_world(options.world);
        for (const std::string& plugin : options.plugins) {
            if (plugin != "libgazebo_ros_init.so" && plugin != "libgazebo_ros_factory.so") {
                std::cerr << "[Wrn] gzserver: system plug-in " << plugin
                          << " is not available; going on without it\n";
            }
        }
        if (options.verbose) {
            for (const std::string& w : world.warnings)
                std::cout << "[Wrn] " << world.source << ": " << w << "\n";
            std::cout << "[Msg] world " << world.source << ": " << world.collisions.size()
                      << " collision bodies, " << world.visuals.size() << " visuals, "
                      << world.cameras.size() << " cameras" << std::endl;
        }
        std::unique_ptr<sim::Transport> transport = sim::make_transport();
        sim::Simulation simulation(std::move(world), *transport);
        simulation.set_paused(options.paused);
        sim::ControlServer server(simulation, options.verbose);
        std::string error;
        if (!server.bind(address.host, address.port, error)) {
            std::cerr << "gzserver: " << error << "\n";
            return 1;
        }
        server.start();
        simulation.start();
        if (options.verbose) std::cout << "[Msg] listening at " << address.uri << std::endl;
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server.stop();
        simulation.stop();
    } catch (const std::exception& e) {
        std::cerr << "gzserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return common::run_main("gzserver", [&] { return run_gzserver(argc, argv); });
}
