/*
 * Turns SIGINT and SIGTERM into one call on the GUI thread through a self-pipe. The handler writes
 * one byte per signal, and the socket notifier on the read end runs take_signals from the event
 * loop. The pipe is a file-level global because the handler can reach nothing else, which is why
 * only one instance may exist.
 */
#include "station_life/signal_close.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

namespace station {

namespace {
int signal_pipe[2] = {-1, -1};
constexpr int handled_signals[] = {SIGINT, SIGTERM};

void on_signal_received(int number) {
    // errno is saved and restored so the interrupted code sees its own value. write is among the
    // calls allowed inside a signal handler.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("cannot handle SIGINT and SIGTERM: ") + what + ": " +
                             std::strerror(errno));
}
}  // namespace

SignalClose::SignalClose(std::function<void(int)> handler) : on_signal(std::move(handler)) {
    // An open read end means another instance already owns the global pipe.
    if (signal_pipe[0] >= 0) throw std::logic_error("SignalClose made twice");
    // Non-blocking ends make the handler's write never block and let the read loop stop once the
    // pipe is empty.
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
    notifier = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &SignalClose::take_signals);
    struct sigaction action {};
    action.sa_handler = on_signal_received;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : handled_signals)
        if (::sigaction(number, &action, nullptr) != 0) fail("sigaction");
}

SignalClose::~SignalClose() {
    for (int number : handled_signals) std::signal(number, SIG_DFL);
    notifier.reset();
    for (int& fd : signal_pipe) {
        ::close(fd);
        fd = -1;
    }
}

void SignalClose::take_signals() {
    unsigned char bytes[16];
    ssize_t n = 0;
    int first = 0;
    // Drains every pending byte but keeps the first number. For example, SIGINT followed by
    // SIGTERM gives 2.
    while ((n = ::read(signal_pipe[0], bytes, sizeof bytes)) > 0)
        if (first == 0) first = bytes[0];
    if (first == 0 || handled) return;
    handled = true;  // the window closes once; later signals wait for that
    on_signal(first);
}

}  // namespace station
