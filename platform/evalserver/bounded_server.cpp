/*
 * Wraps each accepted socket of an httplib server in a stream whose every read and write first
 * polls under the configured timeout, and serves its requests under deadlines kept by the
 * WorkerPool. attach sets the library's timeouts and installs a task queue factory that records
 * each new pool in pool_, which open, serve_requests and finish then use, so attach must run
 * before listening and a listen must have begun before a socket is served. serve_plain and
 * serve_tls register the socket, serve up to the request limit, then unregister, shut down and
 * close it. TlsStream swaps recv and send for OpenSSL calls and counts decrypted but unread bytes
 * as ready input.
 */
#include "bounded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace evalserver {
namespace {

using std::chrono::milliseconds;

// True when the socket is ready for `events` within `timeout` (or has failed or hung up:
// the read or write that follows then says so).
bool ready(int sock, short events, milliseconds timeout) {
    pollfd p{sock, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
        // An interrupted poll is retried with the whole timeout again, so signals can stretch the
        // wait.
        if (r < 0 && errno == EINTR) continue;
        // 0 (timed out) and any other error both count as not ready.
        return r > 0;
    }
}

// On any failure ip and port are left as the caller had them.
void address_of(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    auto* a = reinterpret_cast<sockaddr*>(&addr);
    if ((peer ? ::getpeername(sock, a, &length) : ::getsockname(sock, a, &length)) != 0) return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(a, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

void set_timeout(int sock, int option, milliseconds timeout) {
    timeval tv{};
    // Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(sock, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

// A connection's byte stream; every read and write waits at most its timeout.
class ConnectionServing::RequestStream : public httplib::Stream {
public:
    RequestStream(int sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

    // A plain socket keeps no bytes outside the kernel; TlsStream overrides this because OpenSSL
    // may hold decrypted bytes that poll cannot see.
    virtual bool has_buffered() const { return false; }
    bool wait_request(milliseconds timeout) const {
        return has_buffered() || ready(sock_, POLLIN, timeout);
    }

    bool is_readable() const override { return wait_request(limits_.read_timeout); }
    bool is_writable() const override { return ready(sock_, POLLOUT, limits_.write_timeout); }
    ssize_t read(char* ptr, size_t size) override {
        // Returning -1 on a timeout makes httplib treat the read as failed and give up on the
        // request.
        if (!is_readable()) return -1;
        return receive(ptr, size);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return transmit(ptr, size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

protected:
    virtual ssize_t receive(char* ptr, size_t size) {
        for (;;) {
            const ssize_t n = ::recv(sock_, ptr, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    virtual ssize_t transmit(const char* ptr, size_t size) {
        for (;;) {
            // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising
            // SIGPIPE.
            const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    const int sock_;
    // Held by reference: here it is the owning ConnectionServing's copy, which outlives every
    // stream.
    const ConnectionLimits& limits_;
};

namespace {

class TlsStream : public ConnectionServing::RequestStream {
public:
    TlsStream(SSL* ssl, int sock, const ConnectionLimits& limits)
        : RequestStream(sock, limits), ssl_(ssl) {}

    bool has_buffered() const override { return SSL_pending(ssl_) > 0; }

protected:
    ssize_t receive(char* ptr, size_t size) override {
        // SSL_read takes an int, so a larger request is cut to INT_MAX and the caller sees a short
        // read.
        const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        if (n > 0) return n;
        // A clean TLS close from the peer reads as end of stream (0); every other failure is -1.
        return SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    ssize_t transmit(const char* ptr, size_t size) override {
        const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        return n > 0 ? n : -1;
    }

private:
    SSL* const ssl_;
};

}  // namespace

ConnectionServing::ConnectionServing(const ConnectionLimits& limits) : limits_(limits) {}

void ConnectionServing::attach(httplib::Server& server) {
    using std::chrono::duration_cast;
    server.set_read_timeout(limits_.read_timeout);
    server.set_write_timeout(limits_.write_timeout);
    server.set_keep_alive_timeout(
        std::max<time_t>(1, duration_cast<std::chrono::seconds>(limits_.keep_alive).count()));
    // httplib calls this at each listen and takes the returned queue; storing it lets the socket
    // callbacks reach the pool of the running listen.
    server.new_task_queue = [this] {
        auto* pool = new WorkerPool(limits_);
        pool_ = pool;
        return pool;
    };
}

bool ConnectionServing::open(int sock) {
    // Blocking calls below the streams' own waits (a TLS record read whole) time out too.
    set_timeout(sock, SO_RCVTIMEO, limits_.read_timeout);
    set_timeout(sock, SO_SNDTIMEO, limits_.write_timeout);
    return pool_.load()->open(sock);
}

void ConnectionServing::finish(int sock) {
    pool_.load()->close(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

void ConnectionServing::serve_requests(RequestStream& stream, int sock, std::size_t max_requests,
                                       const Process& process) {
    WorkerPool& pool = *pool_.load();
    for (std::size_t left = max_requests; left > 0; --left) {
        // While idle between requests the deadline covers the keep-alive wait plus one whole
        // request; once input arrives it is set to the request limit alone.
        pool.set_deadline(sock, limits_.keep_alive + limits_.request);
        // No new request within the keep-alive time ends the connection.
        if (!stream.wait_request(limits_.keep_alive)) return;
        pool.set_deadline(sock, limits_.request);
        bool closed = false;
        // left == 1 tells httplib this is the last request, so its reply closes the connection; a
        // failed request or one the client closed stops the loop early.
        if (!process(stream, left == 1, closed) || closed) return;
    }
}

void ConnectionServing::serve_plain(int sock, std::size_t max_requests, const Process& process) {
    if (open(sock)) {
        RequestStream stream(sock, limits_);
        serve_requests(stream, sock, max_requests, process);
    }
    // finish runs whether or not open accepted the socket.
    finish(sock);
}

void ConnectionServing::serve_tls(SSL_CTX* context, int sock, std::size_t max_requests,
                                  const Process& process) {
    if (open(sock)) {
        if (SSL* ssl = SSL_new(context)) {
            // The handshake is bounded by the socket timeouts set in open, so a stalled client
            // cannot hold it indefinitely.
            if (SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) {
                TlsStream stream(ssl, sock, limits_);
                serve_requests(stream, sock, max_requests, process);
                // The TLS close is sent only after a completed handshake; SSL_free runs whenever
                // SSL_new succeeded.
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
        }
    }
    finish(sock);
}

BoundedServer::BoundedServer(const ConnectionLimits& limits) : serving_(limits) {
    serving_.attach(*this);
}

// Replaces httplib's own per-socket loop; the socket is already closed by finish when this
// returns.
bool BoundedServer::process_and_close_socket(socket_t sock) {
    serving_.serve_plain(sock, keep_alive_max_count_,
                         [this](httplib::Stream& stream, bool close, bool& closed) {
                             return process_request(stream, close, closed, nullptr);
                         });
    return true;
}

BoundedSslServer::BoundedSslServer(const ConnectionLimits& limits, const char* cert_file,
                                   const char* key_file)
    : SSLServer(cert_file, key_file), serving_(limits) {
    serving_.attach(*this);
}

bool BoundedSslServer::process_and_close_socket(socket_t sock) {
    // ssl_context() is the library's context, loaded from the certificate and key given to
    // SSLServer.
    serving_.serve_tls(ssl_context(), sock, keep_alive_max_count_,
                       [this](httplib::Stream& stream, bool close, bool& closed) {
                           return process_request(stream, close, closed, nullptr);
                       });
    return true;
}

}  // namespace evalserver
