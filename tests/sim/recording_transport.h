/*
 * Stands in for sim::Transport in tests by recording messages instead of sending them. Each outlet
 * factory takes the shared Topic record that slot creates on first use, so outlets for one topic
 * write the same record: the latest odom, scan or image in its field, a running sent count, and
 * the wanted flag that each outlet's wanted() returns, which a test can clear. twist keeps the
 * handler by topic, replacing an earlier one, so a test can call it to feed commands.
 */
#pragma once

// A transport that keeps what the simulator sends, for tests without a middleware.

#include "transport.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simtest {

class RecordingTransport : public sim::Transport {
public:
    struct Topic {
        bool wanted = true;
        int sent = 0;
        sim::OdomData odom;
        sim::ScanData scan;
        sim::ImageData image;
    };

    std::unique_ptr<sim::Outlet<sim::OdomData>> odom(const std::string& topic) override {
        return std::make_unique<Out<sim::OdomData>>(slot(topic), &Topic::odom);
    }
    std::unique_ptr<sim::Outlet<sim::ScanData>> scan(const std::string& topic) override {
        return std::make_unique<Out<sim::ScanData>>(slot(topic), &Topic::scan);
    }
    std::unique_ptr<sim::Outlet<sim::ImageData>> image(const std::string& topic) override {
        return std::make_unique<Out<sim::ImageData>>(slot(topic), &Topic::image);
    }
    std::unique_ptr<sim::Inlet> twist(const std::string& topic,
                                      sim::TwistHandler handler) override {
        handlers[topic] = handler;
        return std::make_unique<sim::Inlet>();
    }

    std::shared_ptr<Topic> slot(const std::string& topic) {
        auto& t = topics[topic];
        if (!t) t = std::make_shared<Topic>();
        return t;
    }

    std::map<std::string, std::shared_ptr<Topic>> topics;
    std::map<std::string, sim::TwistHandler> handlers;

private:
    template <class T>
    class Out : public sim::Outlet<T> {
    public:
        Out(std::shared_ptr<Topic> t, T Topic::*field) : t_(std::move(t)), field_(field) {}
        bool wanted() const override { return t_->wanted; }
        // field_ selects which of the record's three message fields this outlet overwrites.
        void send(const T& data) override {
            (*t_).*field_ = data;
            ++t_->sent;
        }

    private:
        std::shared_ptr<Topic> t_;
        T Topic::*field_;
    };
};

}  // namespace simtest
