/*
 * This is a loopback HTTP server on a port the system picks, used to script answers for upload
 * tests. The constructor binds, listens and starts an accept thread. Each accepted connection gets
 * its own thread, which reads one request, records it, and then replies, stays silent or trickles
 * bytes. The answer comes from the queue, or from the default when the queue is empty. The request
 * list, answers, queue and open connections are shared under mutex_. The destructor sets
 * stopping_, shuts down the listener and every connection, and joins all threads.
 */
#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace evaltest {
namespace {

// The whole request: its head, then as many body bytes as Content-Length says.
bool read_request(int connection, std::string& text, std::string& body) {
    char buffer[65536];
    // want stays npos until the head is complete, so reading continues. It then becomes the head
    // length plus 4 plus Content-Length. For example, a 100-byte head with Content-Length: 20
    // gives 124.
    std::size_t want = std::string::npos;
    std::size_t head_end = std::string::npos;
    while (text.size() < want) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        // A connection that closes or fails before the request is complete returns false, and
        // serve sends nothing.
        if (n <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
        // The head is lowercased so any letter case of Content-Length matches. With no such
        // header, the body is empty.
        if (want == std::string::npos && (head_end = text.find("\r\n\r\n")) != std::string::npos) {
            std::string head = text.substr(0, head_end);
            std::transform(head.begin(), head.end(), head.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            const auto at = head.find("content-length:");
            want = head_end + 4 + (at == std::string::npos ? 0 : std::stoul(head.substr(at + 15)));
        }
    }
    body = text.substr(head_end + 4);
    return true;
}

void send_all(int connection, const std::string& bytes) {
    // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE in the test process.
    send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

}  // namespace

ScriptedServer::ScriptedServer() : ScriptedServer(Answer{}) {}

ScriptedServer::ScriptedServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The zeroed address leaves the port at 0, so the system assigns one, which getsockname reads
    // back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

ScriptedServer::~ScriptedServer() {
    // Shutting down the listener makes the blocked accept fail, so accept_loop returns. Shutting
    // down each open connection ends blocked recv and send calls, so every serve thread can be
    // joined.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int c : connections_) shutdown(c, SHUT_RDWR);
    }
    for (std::thread& t : threads_) t.join();
    close(listener_);
}

void ScriptedServer::set_answer(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
}

void ScriptedServer::queue_answers(std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.insert(queued_.end(), answers.begin(), answers.end());
}

std::vector<ScriptedServer::Request> ScriptedServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Only requests answered with a 2xx status count. Silent and trickle requests never have their
// status set here.
std::vector<std::string> ScriptedServer::accepted_bodies() const {
    std::vector<std::string> bodies;
    for (const Request& r : requests())
        if (r.status >= 200 && r.status <= 299) bodies.push_back(r.body);
    return bodies;
}

void ScriptedServer::accept_loop() {
    while (!stopping_) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        // A connection accepted once stopping has begun is closed instead of being served.
        if (stopping_) {
            close(connection);
            return;
        }
        connections_.push_back(connection);
        threads_.emplace_back([this, connection] { serve(connection); });
    }
}

void ScriptedServer::serve(int connection) {
    Request request;
    if (read_request(connection, request.text, request.body)) {
        Answer answer;
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Queued answers are used first, front first. Once the queue is empty, every request
            // gets answer_.
            if (queued_.empty()) {
                answer = answer_;
            } else {
                answer = queued_.front();
                queued_.erase(queued_.begin());
            }
            // The index is kept so the status can be filled in after the delayed reply without
            // holding the lock while sleeping.
            index = requests_.size();
            requests_.push_back(request);
        }
        char buffer[4096];
        switch (answer.kind) {
            case Kind::reply: {
                // The delay is slept in 10 ms steps so that stopping_ cuts it short.
                for (int waited = 0; waited < answer.delay_ms && !stopping_; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                send_all(connection,
                         "HTTP/1.1 " + std::to_string(answer.status) +
                             " Scripted\r\nContent-Length: " + std::to_string(answer.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + answer.body);
                std::lock_guard<std::mutex> lock(mutex_);
                requests_[index].status = answer.status;
                break;
            }
            case Kind::silent:
                // A silent answer reads and discards until the client closes or shutdown ends it,
                // and never answers.
                while (recv(connection, buffer, sizeof buffer, 0) > 0) {
                }
                break;
            case Kind::trickle:
                // A trickle answer promises a million-byte body and sends one byte every half
                // second, so only the client's time limit ends the transfer.
                send_all(connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
                while (!stopping_) {
                    for (int i = 0; i < 10 && !stopping_; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (send(connection, "x", 1, MSG_NOSIGNAL) != 1) break;
                }
                break;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The descriptor is removed before it is closed, so the destructor never shuts down a number
    // that the system has reused.
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    close(connection);
}

}  // namespace evaltest
