// The stand-in of the evaluation server: the program archive and score endpoints of the
// station, over HTTP or HTTPS, on loopback unless told otherwise.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "bounded_server.h"
#include "common/guard.h"
#include "common/stop_signals.h"
#include "data_store.h"
#include "routes.h"
#include "server_options.h"

namespace {

using evalserver::ServerOptions;

int fail(const std::string& what) {
    std::cerr << "evalserver: " << what << "\n";
    return 1;
}

bool readable(const std::string& path) { return std::ifstream(path).good(); }

std::unique_ptr<httplib::Server> make_server(const ServerOptions& options, std::string& error) {
    const evalserver::ConnectionLimits limits;
    if (options.cert_file.empty()) return std::make_unique<evalserver::BoundedServer>(limits);
    for (const std::string* file : {&options.cert_file, &options.key_file}) {
        if (!readable(*file)) {
            error = "cannot read " + *file + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    auto server = std::make_unique<evalserver::BoundedSslServer>(limits, options.cert_file.c_str(),
                                                                 options.key_file.c_str());
    if (!server->is_valid()) {
        error = "cannot use the certificate " + options.cert_file + " with the key " +
                options.key_file + ": give a PEM certificate and its own PEM private key";
        return nullptr;
    }
    return server;
}

std::string url_host(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

static int run_server(int argc, char** argv) {
    ServerOptions options;
    try {
        options = evalserver::parse_server_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const evalserver::UsageError& e) {
        std::cerr << "evalserver: " << e.what() << "\n" << evalserver::usage_line << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << evalserver::usage_line << "\n"
                  << "Serves /mzhub/upload/, /mzhub/download/ and /mzhub/uploadscore/; keeps\n"
                  << "DATA_FOLDER/archives/USER.zip and DATA_FOLDER/scores/USER.txt.\n"
                  << "  --host ADDRESS  address to listen on (default 127.0.0.1)\n"
                  << "  --port PORT     port to listen on (default 8000; 0: any free port)\n"
                  << "  --cert, --key   PEM certificate and private key: serve HTTPS\n"
                  << "The first line on standard output is \"listening on URL\".\n";
        return 0;
    }

    std::unique_ptr<evalserver::DataStore> store;
    try {
        store = std::make_unique<evalserver::DataStore>(options.data_dir);
    } catch (const std::exception& e) {
        return fail(std::string(e.what()) + "; give a data folder that can be written");
    }
    std::string error;
    std::unique_ptr<httplib::Server> server = make_server(options, error);
    if (!server) return fail(error);
    evalserver::add_routes(*server, *store);
    // The library's default also sets SO_REUSEPORT, which lets a second server share a port
    // and take part of its requests; keep SO_REUSEADDR only, so a taken port is an error.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    // Signals go to one waiting thread, which stops the server; the server's own threads
    // inherit the blocked mask. A peer that closes early must not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    const sigset_t stop_signals = common::block_stop_signals();

    int port = options.port;
    bool bound = false;
    if (port == 0) {
        port = server->bind_to_any_port(options.host);
        bound = port > 0;
    } else {
        bound = server->bind_to_port(options.host, port);
    }
    if (!bound)
        return fail("cannot listen on " + options.host + " port " + std::to_string(options.port) +
                    ": the address is not on this machine or the port is taken; choose another"
                    " with --port (0: any free port)");

    const char* scheme = options.cert_file.empty() ? "http" : "https";
    std::cout << "listening on " << scheme << "://" << url_host(options.host) << ":" << port
              << std::endl;

    // A stop signal ends listening; the worker pool then cuts every connection, so the
    // server ends at once whatever its clients do.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        // stop() acts only once the server runs: repeat until listening has ended.
        while (!done) {
            server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (req.method.empty()) return;  // a connection closed before a request came whole
        std::fprintf(stderr, "evalserver: %s %s -> %d\n", req.method.c_str(), req.path.c_str(),
                     res.status);
    });
    const bool clean = server->listen_after_bind();
    done = true;
    // Listening may also end without a signal: wake the stopper, which uses this frame.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return clean ? 0 : fail("the server stopped with an error");
}

int main(int argc, char** argv) {
    return common::run_main("evalserver", [&] { return run_server(argc, argv); });
}
