#pragma once

// SIGINT and SIGTERM as a request on the GUI thread: the signal handler only writes the
// signal's number into a pipe; a socket notifier on the pipe's other end calls the
// request handler from the event loop, where the station can close its window.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace station {

class SignalClose : public QObject {
    Q_OBJECT

public:
    // Handles SIGINT and SIGTERM from now on; `on_signal` gets the signal's number, once
    // for the first signal. Only one instance may live at a time. Throws std::runtime_error
    // when the pipe or a handler cannot be set up.
    explicit SignalClose(std::function<void(int)> on_signal);
    // Gives both signals their default action again.
    ~SignalClose() override;

private:
    void take_signals();

    std::function<void(int)> on_signal;
    std::unique_ptr<QSocketNotifier> notifier;
    bool handled = false;
};

}  // namespace station
