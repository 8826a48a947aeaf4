/*
 * Keeps a second station from sharing the project folder, the simulator port or the DDS domain by
 * holding one lock file for each. claim_station reads the port and domain from the environment and
 * claims all three files. Each file records "pid start", the project folder and, for the folder
 * file, the host. A conflict releases every lock and yields a refusal text, with a command that
 * starts elsewhere at places found by free_place. Unusable lock files only add a warning, and a
 * port held by a program that is not a station adds its own text.
 */
#include "station_life/station_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <rosdds/rosdds.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "common/group_note.h"
#include "master_uri.h"
#include "settings/settings.h"
#include "station_life/port_holder.h"
#include "station_life/stand_in_server.h"

namespace station {

namespace {

std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString this_host() {
    char name[256] = {};
    // One byte is kept back so the name stays NUL-terminated even when it is truncated.
    if (::gethostname(name, sizeof name - 1) != 0) return QString();
    return QString::fromLocal8Bit(name);
}

// When the process `pid` of this machine started (clock ticks since boot), or "" when there is
// no such process.
QString start_of(qint64 pid) {
    const unsigned long long start = common::process_start_time(pid_t(pid));
    return start == 0 ? QString() : QString::number(start);
}

// A lock file's first line: the process id, then its start time where this machine can tell.
struct Named {
    qint64 pid = 0;
    QString start;
};
Named named(const QString& line) {
    // "1234 5678" gives pid 1234 and start "5678". A line without a space gives an empty start,
    // and a non-number gives pid 0.
    return {line.section(QLatin1Char(' '), 0, 0).toLongLong(),
            line.section(QLatin1Char(' '), 1, 1)};
}

// Whether the process named still runs: a process with its id that started when it did (a
// later one that got the id of an ended one is another), or any with its id where the file
// gives no start time.
bool alive(const Named& who) {
    if (who.pid <= 0) return false;
    // A recorded start time must match exactly, so a reused pid counts as a different process.
    if (!who.start.isEmpty()) return start_of(who.pid) == who.start;
    // kill with signal 0 only probes. Only ESRCH means no such process, while EPERM (another
    // user's process) still counts as alive.
    return !(::kill(pid_t(who.pid), 0) != 0 && errno == ESRCH);
}

// The holder that a lock file names; nobody in particular when it names a process of this
// machine that has ended (a file that its holder could not write still names the one before).
// A process of another machine (a shared folder) cannot be looked at from here.
LockHolder holder_from(const std::string& text) {
    const QStringList lines =
        QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    LockHolder holder;
    const Named who = named(lines.value(0));
    holder.pid = who.pid;
    if (lines.size() > 1) holder.project_folder = lines[1];
    // A host equal to this machine's name is dropped, so the holder is treated as local and
    // checked with alive.
    if (lines.size() > 2 && lines[2] != this_host()) holder.host = lines[2];
    // An unreadable pid, or a local holder that has ended, gives the default holder with pid 0,
    // which callers read as "no running station".
    if (holder.pid <= 0 || (holder.host.isEmpty() && !alive(who))) return {};
    return holder;
}

QString holder_words(const LockHolder& holder) {
    // pid 0 yields the generic words for another station.
    if (holder.pid <= 0) return QStringLiteral("另一个工作站");
    const QString folder =
        holder.project_folder.isEmpty() ? QStringLiteral("未知") : holder.project_folder;
    if (!holder.host.isEmpty())
        return QStringLiteral("另一台机器 %1 上的工作站（进程 %2，项目文件夹 %3）")
            .arg(holder.host)
            .arg(holder.pid)
            .arg(folder);
    return QStringLiteral("另一个工作站（进程 %1，项目文件夹 %2）").arg(holder.pid).arg(folder);
}

// The domain's words begin with a space: a Latin word after Chinese text.
QString shared_words(const StationPlace& place, const QString& project_folder,
                     LockConflict::Shared shared) {
    if (shared == LockConflict::folder) return QStringLiteral("项目文件夹 %1").arg(project_folder);
    if (shared == LockConflict::port)
        return QStringLiteral("仿真端口 %1（GAZEBO_MASTER_URI %2）").arg(place.port).arg(place.uri);
    // An unset ROS_DOMAIN_ID means domain 0, which the text states.
    if (place.domain_variable.isEmpty())
        return QStringLiteral(" DDS 域 %1（ROS_DOMAIN_ID 未设置，即 0）").arg(place.domain);
    return QStringLiteral(" DDS 域 %1（ROS_DOMAIN_ID=%2）")
        .arg(place.domain)
        .arg(place.domain_variable);
}

QString harm_words(LockConflict::Shared shared) {
    if (shared == LockConflict::folder)
        return QStringLiteral(
            "同一个项目文件夹中的两个工作站共用 score.txt、待发成绩的队列和 config.ini："
            "后关闭的工作站会覆盖先关闭的那个留下的待发成绩，这些成绩就丢失了。");
    if (shared == LockConflict::port)
        return QStringLiteral("两个工作站共用一个仿真器，会共用它的世界，并互相结束对方的程序。");
    return QStringLiteral(
        "同一个 DDS 域上的两个工作站会听到彼此的机器人：单元格记录在两个机器人之间跳动，"
        "一个选手的 /cmd_vel 会同时驱动两个机器人。");
}

// A path as a shell takes it: in single quotes unless it needs none.
QString shell_word(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    // Only letters, digits and _./+- pass unquoted.
    if (plain.match(text).hasMatch()) return text;
    QString quoted = text;
    // Each inner quote becomes '\'' so the shell rejoins the pieces; for example, it's becomes
    // 'it'\''s'.
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// A copy made with its build/ builds alone: tools/build.sh makes build/ anew for it.
QString remedy_words(const FreePlace& free, LockConflict::Shared shared) {
    if (shared == LockConflict::folder)
        return QStringLiteral(
                   "项目文件夹（在副本中启动：副本 %1 中的程序由 tools/start.sh "
                   "在副本中重新构建，原来的文件夹不受影响；副本不带走原来的待发成绩，"
                   "它们仍由原来的工作站发送%2）")
            .arg(free.copy_folder, free.stand_in_port > 0
                                       ? QStringLiteral("；副本的替身评测服务器使用自己的端口 %1，"
                                                        "副本的成绩只到达它")
                                             .arg(free.stand_in_port)
                                       : QString());
    if (shared == LockConflict::port)
        return QStringLiteral("仿真端口（例如 GAZEBO_MASTER_URI=http://localhost:%1）")
            .arg(free.port);
    return QStringLiteral(" DDS 域（例如 ROS_DOMAIN_ID=%1）").arg(free.domain);
}

// The command that starts a station at `free`: in a copy of the folder where the folder is
// shared, with the variables of each shared port or domain (the others as in this shell).
QString start_command(const FreePlace& free, const std::vector<LockConflict>& conflicts) {
    QStringList steps, variables;
    for (const LockConflict& c : conflicts) {
        // One variable is added per shared port or domain. Unshared ones are inherited from the
        // caller's shell.
        if (c.shared == LockConflict::port)
            variables << QStringLiteral("GAZEBO_MASTER_URI=http://localhost:%1").arg(free.port);
        if (c.shared == LockConflict::domain)
            variables << QStringLiteral("ROS_DOMAIN_ID=%1").arg(free.domain);
        if (c.shared != LockConflict::folder) continue;
        steps << QStringLiteral("cp -a %1 %2")
                     .arg(shell_word(QDir::currentPath()), shell_word(free.copy_folder))
              << QStringLiteral("cd %1").arg(shell_word(free.copy_folder))
              << QStringLiteral("rm -f score_unsent.txt*");
        if (free.stand_in_port > 0)
            steps << QStringLiteral(
                         "sed -i 's|^base_server[[:space:]]*[=:].*|base_server = "
                         "http://127.0.0.1:%1|' config.ini")
                         .arg(free.stand_in_port);
    }
    if (steps.isEmpty()) steps << QStringLiteral("cd %1").arg(shell_word(QDir::currentPath()));
    variables << QStringLiteral("tools/start.sh 用户名");
    return steps.join(QStringLiteral(" && ")) + QStringLiteral(" && ") +
           variables.join(QLatin1Char(' '));
}

// A value near `value` (above it first, then below) within [low, high]: the `k`-th one.
int nearby(int value, int k, int low, int high) {
    // Steps upward until high is passed, then falls to value-k, never below low. For example,
    // nearby(232, 3, 0, 232) is 229 and nearby(5, 3, 0, 232) is 8.
    return value + k <= high ? value + k : std::max(low, value - k);
}

// Whether a running station holds the lock file at `path`.
bool held_by_station(const QString& path) {
    QFile file(path);
    // Only the first 4096 bytes are read, which is enough for the three short lines a station
    // writes. A missing file counts as unheld.
    return file.open(QIODevice::ReadOnly) && holder_from(file.read(4096).toStdString()).pid > 0;
}

bool same_holder(const LockHolder& a, const LockHolder& b) {
    return a.pid == b.pid && a.project_folder == b.project_folder && a.host == b.host;
}

// "a", "a和b", "a、b和c".
QString listed(const QStringList& items) {
    // Zero or one item is returned as it is, without a conjunction.
    if (items.size() < 2) return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral("、")) + QStringLiteral("和") +
           items.last();
}

QString lock_words(LockConflict::Shared shared) {
    if (shared == LockConflict::folder) return QStringLiteral("项目文件夹的锁文件");
    if (shared == LockConflict::port) return QStringLiteral("仿真端口的锁文件");
    return QStringLiteral(" DDS 域的锁文件");
}

// A lock file that cannot be used, in the station's words (the system's error text in
// parentheses).
QString trouble_text(LockConflict::Shared shared, const LockFileError& e) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(e.path));
    QStringList why;
    if (!e.cause.empty()) why << QString::fromLocal8Bit(e.cause.c_str());
    // A negative owner means unknown. The mode prints as four octal digits, for example 0644.
    if (e.owner >= 0)
        why << QStringLiteral("属于用户 %1，权限 %2")
                   .arg(e.owner)
                   .arg(e.mode, 4, 8, QLatin1Char('0'));
    const QString because =
        why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why.join(QStringLiteral("，")));
    const QString what = lock_words(shared);
    switch (e.kind) {
        case LockFileError::cannot_open:
            return QStringLiteral("无法打开%1 %2%3。请删除它，或请它的所有者删除它。")
                .arg(what, path, because);
        case LockFileError::cannot_make:
            if (shared == LockConflict::folder)
                return QStringLiteral("无法创建%1 %2%3。项目文件夹必须允许本用户在其中创建文件。")
                    .arg(what, path, because);
            return QStringLiteral(
                       "无法创建%1 %2%3。它所在的文件夹必须存在，并允许每个用户在其中"
                       "创建文件。")
                .arg(what, path, because);
        case LockFileError::cannot_lock:
            return QStringLiteral(
                       "无法锁定%1 %2%3。它所在的文件系统不支持文件锁（在 NFS 上："
                       "文件服务器的锁服务没有运行，或者以 nolock 方式挂载）。")
                .arg(what, path, because);
        case LockFileError::not_plain:
            return QStringLiteral("%1 %2 不是普通文件。请删除它。").arg(what, path);
        case LockFileError::linked:
            return QStringLiteral(
                       "%1 %2 是硬链接（这个文件还有别的名字），写入它会改动那个文件。"
                       "请删除它。")
                .arg(what, path);
        case LockFileError::always_replaced:
            // Leaves the switch so the text after it serves this kind.
            break;
    }
    return QStringLiteral("%1 %2 不断被删除又重新创建，无法占用。").arg(what, path);
}

// base_server as the settings file of the working directory says it, "" when it cannot be read.
QString settings_base_server() {
    try {
        settings::Settings read;
        read.read_file(QStringLiteral("config.ini"));
        // Reads config.ini relative to the working directory, the same folder claim_station uses
        // as the project folder.
        return read.get(QStringLiteral("system"), QStringLiteral("base_server"));
    } catch (const settings::Error&) {
        return QString();  // no copy's stand-in then: the station says the settings' fault
    }
}

// Said when the simulator's port is held: the program, and the station before, if any.
QString port_held_text(const StationPlace& place, const PortHolder& holder,
                       const std::string& taken_over, int free_port) {
    // Only the first line of `taken_over` matters, read as a lock file's "pid start".
    const Named before = named(QString::fromStdString(taken_over).section(QLatin1Char('\n'), 0, 0));
    const QString who =
        holder.pid > 0 ? QStringLiteral("进程 %1（%2）")
                             .arg(holder.pid)
                             .arg(holder.name.isEmpty() ? QStringLiteral("名称未知") : holder.name)
                       : QStringLiteral("另一个进程（无法查出是哪个进程）");
    QString text = QStringLiteral("仿真端口 %1（GAZEBO_MASTER_URI %2）已被%3占用")
                       .arg(place.port)
                       .arg(place.uri, who);
    // A previous station that has ended may have left its simulator running on the port.
    if (before.pid > 0 && !alive(before))
        text += QStringLiteral(
                    "；此前在这个端口上的工作站（进程 %1）已经结束，那可能是它留下的"
                    "仿真器")
                    .arg(before.pid);
    text += QStringLiteral("。本工作站按“启动仿真”后，它的仿真器用不了这个端口，仿真会失败。\n\n");
    const QString other = QStringLiteral("GAZEBO_MASTER_URI=http://localhost:%1").arg(free_port);
    // A known pid gets a direct kill suggestion. Otherwise the text gives an ss command that lists
    // the listener.
    if (holder.pid > 0)
        return text + QStringLiteral(
                          "请先结束那个进程（例如 kill %1），或者让本工作站使用另一个"
                          "仿真端口（例如 %2）重新启动，然后再按“启动仿真”。")
                          .arg(holder.pid)
                          .arg(other);
    return text + QStringLiteral(
                      "请先找出并结束那个进程（ss -ltnp 'sport = :%1' 会列出它），"
                      "或者让本工作站使用另一个仿真端口（例如 %2）重新启动，然后再按"
                      "“启动仿真”。")
                      .arg(place.port)
                      .arg(other);
}

}  // namespace

QString lock_folder() {
    // A non-empty ARENA_TEST_ONLY_LOCK_DIR replaces the machine-wide lock folder.
    const QString test_folder = qEnvironmentVariable("ARENA_TEST_ONLY_LOCK_DIR");
    if (!test_folder.isEmpty()) return test_folder;
    return QFile::decodeName(QByteArray::fromStdString(machine_lock_folder()));
}

QString port_lock_file(const QString& folder, int port) {
    // Port and domain files live in the shared machine folder, so stations of different project
    // folders still meet there.
    return QDir(folder).filePath(QStringLiteral("arena-simulator-%1.lock").arg(port));
}

QString domain_lock_file(const QString& folder, int domain) {
    return QDir(folder).filePath(QStringLiteral("arena-domain-%1.lock").arg(domain));
}

QString folder_lock_file(const QString& project_folder) {
    // The folder lock lives inside the project folder itself, so machines sharing that folder see
    // it.
    return QDir(project_folder).filePath(QStringLiteral(".arena-station.lock"));
}

std::vector<LockConflict> StationLock::claim(const StationPlace& place,
                                             const QString& project_folder, const QString& folder) {
    // Any earlier claim is dropped first, so a repeated claim starts clean.
    release();
    troubles.clear();
    const QString self = QString::number(::getpid());
    // For example, "4321 98765\n/home/u/arena\n". trimmed drops the space when the start time is
    // unknown.
    const std::string text =
        (self + QLatin1Char(' ') + start_of(::getpid())).trimmed().toStdString() + '\n' +
        project_folder.toStdString() + '\n';
    std::vector<LockConflict> conflicts;
    const auto take = [&](LockFile& lock, LockConflict::Shared shared, const QString& path,
                          const std::string& says) {
        try {
            // A returned text means another process holds the lock. That text is turned into the
            // conflict's holder.
            if (auto said = lock.claim(local_path(path), says))
                conflicts.push_back({shared, holder_from(*said)});
        } catch (const LockFileError& e) {
            // The other locks are kept: each one that works still stops a second station.
            troubles.push_back({trouble_text(shared, e), e.what(), shared});
        }
    };
    // The folder's file also names the machine: the folder may be shared with others.
    take(folder_lock, LockConflict::folder, folder_lock_file(project_folder),
         text + this_host().toStdString() + '\n');
    take(port_lock, LockConflict::port, port_lock_file(folder, place.port), text);
    take(domain_lock, LockConflict::domain, domain_lock_file(folder, place.domain), text);
    // One conflict frees every lock, so a refused station holds nothing. Troubles without
    // conflicts leave the working locks in place.
    if (!conflicts.empty()) release();
    return conflicts;
}

void StationLock::release() {
    // Releases all three locks together, the same set claim takes.
    folder_lock.release();
    port_lock.release();
    domain_lock.release();
}

QString refusal_text(const StationPlace& place, const std::vector<LockConflict>& conflicts,
                     const FreePlace& free) {
    const QString project_folder = QDir::currentPath();
    bool one_holder = true;
    for (const LockConflict& c : conflicts)
        one_holder = one_holder && same_holder(c.holder, conflicts.front().holder);
    QString who;
    // Several conflicts with one holder read as a single sentence listing everything shared.
    if (conflicts.size() > 1 && one_holder) {
        QStringList what;
        for (const LockConflict& c : conflicts)
            what << shared_words(place, project_folder, c.shared);
        who = QStringLiteral("%1正在使用%2。")
                  .arg(holder_words(conflicts.front().holder), listed(what));
    } else {
        for (const LockConflict& c : conflicts)
            who += QStringLiteral("%1正在使用%2。")
                       .arg(holder_words(c.holder), shared_words(place, project_folder, c.shared));
    }
    QString harm;
    QStringList remedies;
    bool elsewhere = false;
    for (const LockConflict& c : conflicts) {
        harm += harm_words(c.shared);
        remedies << remedy_words(free, c.shared);
        // A holder on another host means the lock may outlive a machine that crashed, which the
        // extra sentence explains.
        elsewhere = elsewhere || !c.holder.host.isEmpty();
    }
    if (elsewhere)
        harm += QStringLiteral(
            "若那台机器已经关机或崩溃，文件服务器会在几分钟内放开它的锁，"
            "之后本工作站就能启动。");
    return QStringLiteral(
               "%1%2\n\n请先关闭那个工作站，再重新启动本工作站；或者让本工作站使用自己的%3，"
               "然后再启动，在终端中（“用户名”换成选手的用户名）：\n%4")
        .arg(who, harm, listed(remedies), start_command(free, conflicts));
}

FreePlace free_place(const StationPlace& place, const QString& folder,
                     const QString& project_folder, const QString& base) {
    // The first neighbours serve as fallbacks when every try is taken, so the suggestion is never
    // empty.
    FreePlace free{nearby(place.port, 1, 1, 65535), nearby(place.domain, 1, 0, 232), 0, QString()};
    constexpr int tries = 100;
    for (int k = 1; k <= tries; ++k) {
        const int port = nearby(place.port, k, 1, 65535);
        // A port counts as free only when no station's lock file names it and nothing listens on
        // it.
        if (!held_by_station(port_lock_file(folder, port)) && !port_holder(port)) {
            free.port = port;
            break;
        }
    }
    for (int k = 1; k <= tries; ++k) {
        // Domains stay within 0 to 232, and only their lock files are checked.
        const int domain = nearby(place.domain, k, 0, 232);
        if (!held_by_station(domain_lock_file(folder, domain))) {
            free.domain = domain;
            break;
        }
    }
    if (const int stand_in = stand_in_port(base)) {
        for (int k = 1; k <= tries && free.stand_in_port == 0; ++k) {
            const int port = nearby(stand_in, k, 1, 65535);
            if (port != free.port && !port_holder(port)) free.stand_in_port = port;
        }
    }
    // Tries "<folder>-2", "<folder>-3" and so on until a path does not exist yet.
    for (int n = 2; free.copy_folder.isEmpty(); ++n) {
        const QString copy = QStringLiteral("%1-%2").arg(project_folder).arg(n);
        if (!QFileInfo::exists(copy)) free.copy_folder = copy;
    }
    return free;
}

StationPlace station_place() {
    StationPlace place;
    try {
        const sim::MasterAddress address = sim::master_address();
        place.uri = QString::fromStdString(address.uri);
        place.port = address.port;
    } catch (const std::invalid_argument& e) {
        // Environment errors are rethrown with station wording, keeping the library's message in
        // parentheses.
        throw std::invalid_argument(
            QStringLiteral("GAZEBO_MASTER_URI 的值不是仿真器能用的地址（%1）。")
                .arg(QString::fromStdString(e.what()))
                .toStdString());
    }
    place.domain_variable = qEnvironmentVariable("ROS_DOMAIN_ID");
    try {
        place.domain = rosdds::environment_domain_id();
    } catch (const rosdds::Error& e) {
        throw std::invalid_argument(
            QStringLiteral("ROS_DOMAIN_ID 的值不是 ROS 2 节点能用的域号（%1）。")
                .arg(QString::fromStdString(e.what()))
                .toStdString());
    }
    return place;
}

StationClaim claim_station(StationLock& lock) {
    StationClaim claim;
    StationPlace place;
    try {
        place = station_place();
    } catch (const std::invalid_argument& e) {
        // An unusable environment refuses the start before any lock is touched.
        claim.refusal =
            QStringLiteral("环境变量的值不可用，工作站没有启动：\n%1\n\n请改正它，然后再启动。")
                .arg(QString::fromUtf8(e.what()));
        return claim;
    }
    const std::vector<LockConflict> conflicts =
        lock.claim(place, QDir::currentPath(), lock_folder());
    // The English texts of lock troubles are gathered alongside the Chinese warning.
    for (const LockTrouble& t : lock.unusable()) claim.english.push_back(t.english);
    if (!lock.unusable().empty()) claim.unusable = lock_unusable_text(lock.unusable());
    if (!conflicts.empty()) {
        claim.refusal = refusal_text(
            place, conflicts,
            free_place(place, lock_folder(), QDir::currentPath(), settings_base_server()));
        return claim;
    }
    // Even with every lock granted, a program that is not a station may listen on the simulator
    // port.
    if (const std::optional<PortHolder> holder = port_holder(place.port)) {
        claim.port_held =
            port_held_text(place, *holder, lock.port_taken_over(),
                           free_place(place, lock_folder(), QDir::currentPath(), QString()).port);
        claim.english.push_back("simulator port " + std::to_string(place.port) + " is held by " +
                                (holder->pid > 0 ? "process " + std::to_string(holder->pid) + " (" +
                                                       holder->name.toStdString() + ")"
                                                 : std::string("another process")));
    }
    return claim;
}

QString lock_unusable_text(const std::vector<LockTrouble>& troubles) {
    QStringList why, unseen;
    for (const LockTrouble& t : troubles) {
        why << t.text;
        // Each trouble also names what this station cannot detect, by its kind of lock.
        if (t.lock == LockConflict::folder)
            unseen << QStringLiteral("同一项目文件夹中（也包括共享这个文件夹的其他机器上）");
        else if (t.lock == LockConflict::port)
            unseen << QStringLiteral("同一仿真端口（GAZEBO_MASTER_URI）上");
        else
            unseen << QStringLiteral("同一 DDS 域（ROS_DOMAIN_ID）上");
    }
    return QStringLiteral(
               "工作站的锁文件不可用：\n%1\n\n本工作站照常启动，但它发现不了%2的另一个"
               "工作站。请确认没有别的工作站在那里运行，并改正上面指出的问题。")
        .arg(why.join(QLatin1Char('\n')), listed(unseen));
}

}  // namespace station
