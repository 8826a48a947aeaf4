#pragma once

// Which program holds a TCP port of this machine: one that listens on it (any address,
// IPv4 or IPv6), found through /proc/net/tcp and the open files in /proc/PID/fd.

#include <QString>

#include <optional>

namespace station {

struct PortHolder {
    qint64 pid = 0;  // 0: not found (another user's process, where we may not look)
    QString name;    // its program's name
};

// The holder of `port`, or nothing when no program listens on it and it can be bound.
std::optional<PortHolder> port_holder(int port);

}  // namespace station
