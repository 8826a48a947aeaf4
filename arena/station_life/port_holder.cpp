/*
 * Finds which process listens on a local TCP port. port_holder first tries a quick dual-stack bind
 * on every address, and a successful bind means the port is free. When the bind fails, it gathers
 * the inodes of listening sockets from the IPv4 and IPv6 tables. It then searches the fd links of
 * each numeric /proc entry for a matching "socket:[inode]" and names that process by its command
 * line or, failing that, by its comm file.
 */
#include "station_life/port_holder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace station {

namespace {

// The inodes of the sockets that listen on `port`, from a /proc/net/tcp table.
void listening_sockets(const char* table, int port, std::set<std::string>& inodes) {
    std::ifstream in(table);
    std::string line;
    // The first line holds column titles, not a socket.
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The inode is the tenth field. A line with fewer fields is skipped rather than misread.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        const auto colon = local.rfind(':');
        // "0A" is the kernel's hex code for the listening state. Inode "0" has no owner to look
        // for, so it is skipped too.
        if (colon == std::string::npos || state != "0A" || inode == "0") continue;
        // The local address is "HEXADDR:HEXPORT", so the port is parsed in base 16; for example
        // "1F90" gives 8080. A duplicate inode from the second table collapses in the set.
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) inodes.insert(inode);
    }
}

QString program_name(const QString& proc) {
    QFile cmdline(proc + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // cmdline holds NUL-separated arguments, and only the first one's file name is kept.
        // Processes with an empty cmdline fall back to comm, whose trailing newline is trimmed.
        const QByteArray first = cmdline.readAll().split('\0').value(0);
        if (!first.isEmpty()) return QFileInfo(QString::fromLocal8Bit(first)).fileName();
    }
    QFile comm(proc + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

// Whether the port is free for a simulator: a bind of every address succeeds (nothing listens
// on it). Nothing when this machine cannot tell (no IPv6 sockets).
std::optional<bool> bindable(int port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const int on = 1, off = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(uint16_t(port));
    // SO_REUSEADDR keeps lingering closed connections from failing the bind, so only a listener or
    // another bound socket makes it fail.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

std::optional<PortHolder> port_holder(int port) {
    // The bind answers at once; the tables take long on a machine with many connections.
    const std::optional<bool> free = bindable(port);
    // A successful bind ends the search at once. An unknown result (no IPv6 socket) goes on to the
    // tables.
    if (free.value_or(false)) return std::nullopt;
    std::set<std::string> inodes;
    listening_sockets("/proc/net/tcp", port, inodes);
    listening_sockets("/proc/net/tcp6", port, inodes);
    if (!inodes.empty()) {
        const QDir proc(QStringLiteral("/proc"));
        for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 id = pid.toLongLong(&number);
            if (!number) continue;
            const QString folder = proc.filePath(pid);
            const QDir fds(folder + QStringLiteral("/fd"));
            // Socket links point at no real file, so they are listed only with QDir::System.
            // Another user's fd folder cannot be read and gives no entries.
            for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
                char target[64];
                const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(),
                                             target, sizeof target);
                const std::string link(target, n > 0 ? size_t(n) : 0);
                if (link.rfind("socket:[", 0) != 0 || link.back() != ']') continue;
                // The inode sits between the 8-character "socket:[" and the closing "]". For
                // example, "socket:[12345]" (14 chars) gives substr(8, 5) = "12345".
                if (inodes.count(link.substr(8, link.size() - 9)))
                    return PortHolder{id, program_name(folder)};
            }
        }
        // A listener exists, but its process was not visible here, so the holder has pid 0.
        return PortHolder{};
    }
    // The bind failed, yet no table lists a listener, so the port is still reported as held, by an
    // unknown process.
    if (free.has_value()) return PortHolder{};
    return std::nullopt;
}

}  // namespace station
