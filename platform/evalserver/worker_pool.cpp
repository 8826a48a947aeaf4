/*
 * Runs the HTTP server's connection jobs on a fixed set of worker threads beside one watch thread,
 * all sharing mutex_. enqueue feeds jobs_ to work(); the worker that serves a socket registers it
 * with open(), may move its deadline with set_deadline(), and removes it with close(). watch()
 * scans that register every 50 ms, shutting down sockets past their deadline and, while jobs wait
 * with no idle worker, the longest-open one. shutdown() sets stopping_, cuts every registered
 * socket and joins all threads.
 */
#include "worker_pool.h"

#include <sys/socket.h>

#include <cstdio>

namespace evalserver {

WorkerPool::WorkerPool(const ConnectionLimits& limits) : limits_(limits) {
    // At least one worker is started even when limits_.workers is 0, so queued jobs can still run.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits_.workers); ++i)
        workers_.emplace_back([this] { work(); });
    watcher_ = std::thread([this] { watch(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(fn));
    }
    jobs_ready_.notify_one();
}

void WorkerPool::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto& [sock, connection] : connections_)
            if (!connection.cut) cut(sock, connection);
    }
    jobs_ready_.notify_all();
    watch_wake_.notify_all();
    // Queued connections still run, each only to be closed: open() refuses them now.
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
    if (watcher_.joinable()) watcher_.join();
}

bool WorkerPool::open(int sock) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    const auto now = Clock::now();
    // The first deadline covers waiting for a request plus serving it; with the defaults that is
    // 3000 + 10000 ms, 13 s after opening.
    connections_[sock] = Connection{now, now + limits_.keep_alive + limits_.request};
    return true;
}

void WorkerPool::set_deadline(int sock, std::chrono::milliseconds from_now) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = connections_.find(sock);
    if (found != connections_.end()) found->second.deadline = Clock::now() + from_now;
}

void WorkerPool::close(int sock) {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(sock);
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            // The wait ends when a job arrives or the pool stops; idle_ counts the workers parked
            // here, which watch() reads to tell whether a queued job can be picked up.
            jobs_ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, and nothing left to close
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void WorkerPool::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (
        !watch_wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; })) {
        const auto now = Clock::now();
        auto oldest = connections_.end();
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            Connection& connection = it->second;
            // A connection already cut stays registered until its worker calls close(); it is
            // neither cut again nor chosen as the oldest.
            if (connection.cut) continue;
            if (now >= connection.deadline) {
                cut(it->first, connection);
                continue;
            }
            if (oldest == connections_.end() || connection.opened < oldest->second.opened)
                oldest = it;
        }
        // Eviction happens only when a job is queued and no worker is parked. Example with
        // evict_after 1000 ms: a connection open 1200 ms is cut, one open 800 ms is kept. At most
        // one connection is evicted per scan.
        const bool waiting = !jobs_.empty() && idle_ == 0;
        if (waiting && oldest != connections_.end() &&
            now - oldest->second.opened >= limits_.evict_after) {
            std::fprintf(
                stderr,
                "evalserver: every worker is busy and %zu connection(s) wait: the one "
                "open longest (%lld ms) is cut\n",
                jobs_.size(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           now - oldest->second.opened)
                                           .count()));
            cut(oldest->first, oldest->second);
        }
    }
}

void WorkerPool::cut(int sock, Connection& connection) {
    // The worker's blocked read or write returns at once and the connection ends; the
    // socket stays open until that worker closes it, so its number cannot be reused here.
    ::shutdown(sock, SHUT_RDWR);
    connection.cut = true;
}

}  // namespace evalserver
