#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>

#include "worker_pool.h"

namespace evalserver {

// Serves the connections of one server on its WorkerPool: each socket is registered while
// it is served, every read and write has a timeout, and each request a deadline.
class ConnectionServing {
public:
    explicit ConnectionServing(const ConnectionLimits& limits);
    void attach(httplib::Server& server);  // timeouts and the worker pool of each listen

    using Process =
        std::function<bool(httplib::Stream&, bool close_connection, bool& connection_closed)>;
    // Serve up to `max_requests` requests on the socket, then close it.
    void serve_plain(int sock, std::size_t max_requests, const Process& process);
    void serve_tls(SSL_CTX* context, int sock, std::size_t max_requests, const Process& process);

    class RequestStream;

private:
    bool open(int sock);
    void serve_requests(RequestStream& stream, int sock, std::size_t max_requests,
                        const Process& process);
    void finish(int sock);

    const ConnectionLimits limits_;
    std::atomic<WorkerPool*> pool_{nullptr};  // the task queue of the running listen
};

class BoundedServer : public httplib::Server {
public:
    explicit BoundedServer(const ConnectionLimits& limits);

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionServing serving_;
};

class BoundedSslServer : public httplib::SSLServer {
public:
    BoundedSslServer(const ConnectionLimits& limits, const char* cert_file, const char* key_file);

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionServing serving_;
};

}  // namespace evalserver
