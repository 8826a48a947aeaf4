#pragma once

// A loopback HTTP server run by a test: it answers every connection the way it is told at
// that moment (a reply, silence, or a reply that trickles), and keeps the requests.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace evaltest {

class ScriptedServer {
public:
    enum class Kind {
        reply,    // after `delay_ms`, the status and body below, then close
        silent,   // take the request and never answer
        trickle,  // announce a long body and send one byte every half second
    };
    struct Answer {
        Kind kind = Kind::reply;
        int status = 200;
        std::string body = "1";
        int delay_ms = 0;
    };
    struct Request {
        std::string text;  // head and body as they came
        std::string body;
        int status = 0;  // what it was answered; 0 when it was not
    };

    ScriptedServer();  // answers 200 "1"
    explicit ScriptedServer(Answer answer);
    ~ScriptedServer();  // ends every connection and waits for them
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    void set_answer(Answer answer);  // for the requests from now on
    // The next requests get these, one each in order; then the answer set before.
    void queue_answers(std::vector<Answer> answers);
    std::vector<Request> requests() const;
    // The bodies of the requests that got a reply in 200 to 299, in the order answered.
    std::vector<std::string> accepted_bodies() const;

private:
    void accept_loop();
    void serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Answer answer_;
    std::vector<Answer> queued_;  // the next ones, first at the front
    std::vector<Request> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace evaltest
