#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace evalserver {

// How long a client may take. A slow or silent client is cut (its socket shut down), so it
// can hold a worker only for a bounded time.
struct ConnectionLimits {
    std::chrono::milliseconds read_timeout{5000};   // one read of the socket
    std::chrono::milliseconds write_timeout{5000};  // one write of the socket
    std::chrono::milliseconds keep_alive{3000};     // waiting for the next request
    std::chrono::milliseconds request{10000};       // one whole request: headers, body, reply
    // When every worker is busy and connections wait, the oldest connection of at least this
    // age is cut, so a new request finds a worker soon whatever the others do.
    std::chrono::milliseconds evict_after{1000};
    std::size_t workers = 8;
};

// The server's connection workers. Each connection registers its socket while a worker
// serves it; a watch thread shuts down sockets that overrun their deadline and, while
// connections wait for a worker, the oldest one. shutdown() cuts every connection, so the
// server ends at once however its clients behave.
class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(const ConnectionLimits& limits);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Called by the worker that serves `sock`. open() returns false once the pool stops.
    bool open(int sock);
    void set_deadline(int sock, std::chrono::milliseconds from_now);
    void close(int sock);  // before the socket is closed

    const ConnectionLimits& limits() const { return limits_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        Clock::time_point opened;
        Clock::time_point deadline;
        bool cut = false;
    };

    void work();
    void watch();
    void cut(int sock, Connection& connection);  // with mutex_ held

    const ConnectionLimits limits_;
    std::mutex mutex_;
    std::condition_variable jobs_ready_;
    std::condition_variable watch_wake_;
    std::deque<std::function<void()>> jobs_;
    std::map<int, Connection> connections_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread watcher_;
};

}  // namespace evalserver
