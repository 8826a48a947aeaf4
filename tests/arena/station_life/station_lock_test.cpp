// The station's hold on its simulator port and its DDS domain: one holder per lock, stale and
// foreign files, what a station that ends leaves behind, and the refusal's words.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "station_life/lock_file.h"
#include "station_life/port_holder.h"
#include "station_life/station_lock.h"

namespace {

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// When this process started, as /proc says it (field 22 of its stat line).
QByteArray start_time() {
    const QByteArray line = read_file("/proc/self/stat");
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

QByteArray holder_text(const char* folder) {
    return QByteArray::number(qint64(getpid())) + " " + start_time() + "\n" + folder + "\n";
}

station::StationPlace place(int port, int domain) {
    return {QString("http://localhost:%1").arg(port), port, QString::number(domain), domain};
}

using Shared = station::LockConflict::Shared;

std::vector<Shared> shared(const std::vector<station::LockConflict>& conflicts) {
    std::vector<Shared> what;
    for (const auto& c : conflicts) what.push_back(c.shared);
    return what;
}

}  // namespace

// flock holds per open file: a second claim in this process is refused as another's is.
TEST(StationLock, PortOrDomainOfARunningStationIsRefusedAndNamesIt) {
    QTemporaryDir dir;
    auto first = std::make_unique<station::StationLock>();
    ASSERT_TRUE(first->claim(place(11345, 0), "/projects/one", dir.path()).empty());
    EXPECT_EQ(read_file(station::port_lock_file(dir.path(), 11345)), holder_text("/projects/one"));
    EXPECT_EQ(read_file(station::domain_lock_file(dir.path(), 0)), holder_text("/projects/one"));

    struct Row {
        int port, domain;
        std::vector<Shared> refused;
    };
    const Row rows[] = {{11345, 1, {Shared::port}},
                        {11346, 0, {Shared::domain}},
                        {11345, 0, {Shared::port, Shared::domain}},
                        {11346, 1, {}}};
    for (const Row& row : rows) {
        station::StationLock second;
        const auto conflicts =
            second.claim(place(row.port, row.domain), "/projects/two", dir.path());
        EXPECT_EQ(shared(conflicts), row.refused) << row.port << " " << row.domain;
        for (const auto& c : conflicts) {
            EXPECT_EQ(c.holder.pid, qint64(getpid()));
            EXPECT_EQ(c.holder.project_folder, QString("/projects/one"));
        }
        // A refused claim holds nothing: the free one of the two is free again at once.
        if (row.refused.size() == 1) {
            station::StationLock third;
            const int port = row.refused[0] == Shared::port ? 11347 : row.port;
            const int domain = row.refused[0] == Shared::domain ? 2 : row.domain;
            EXPECT_TRUE(third.claim(place(port, domain), "/p", dir.path()).empty());
        }
    }
    // A station that ends takes its files with it; only the first one's are left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"arena-domain-0.lock", "arena-simulator-11345.lock"}));
    first.reset();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    station::StationLock again;
    EXPECT_TRUE(again.claim(place(11345, 0), "/projects/three", dir.path()).empty());
    EXPECT_EQ(read_file(station::port_lock_file(dir.path(), 11345)),
              holder_text("/projects/three"));
}

// Claims and releases of one name from several threads, each with its own open file, as
// stations in several processes do: a release removes the file while another claimer may just
// have opened it, yet never do two hold the name at once.
TEST(StationLock, RemovalOnReleaseNeverLetsTwoHoldOneName) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("arena-simulator-1.lock").toStdString();
    std::atomic<int> holders{0}, most{0}, claims{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            station::LockFile lock;
            for (int i = 0; i < 1500; ++i) {
                if (lock.claim(path, "x\n")) continue;
                ++claims;
                const int now = ++holders;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --holders;
                lock.release();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_GT(claims.load(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST(StationLock, StaleOrUnusableFilesAreTakenOverOrNamed) {
    QTemporaryDir dir;
    // A file left by a station that was killed: longer than what is written now, naming a
    // process that has ended.
    write_file(station::port_lock_file(dir.path(), 20000),
               "999999999\n/a/much/longer/project/folder/of/a/station/long/gone\n");
    {
        station::StationLock lock;
        EXPECT_TRUE(lock.claim(place(20000, 5), "/p", dir.path()).empty());
        EXPECT_EQ(read_file(station::port_lock_file(dir.path(), 20000)), holder_text("/p"));
        // Made for every user to take over once this one has ended.
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(station::domain_lock_file(dir.path(), 5)), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u);
    }

    // What stands at the path and is no plain file: named, never followed, never waited on.
    const QString target = dir.filePath("target");
    write_file(target, "keep");
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.lock")));
    ASSERT_EQ(::link(QFile::encodeName(target), QFile::encodeName(dir.filePath("hard.lock"))), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.lock")), 0666), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.lock"));
    struct Row {
        QString path;
        const char* says;
    };
    const Row rows[] = {
        {dir.filePath("link.lock"), "cannot open the lock file"},
        {dir.filePath("hard.lock"), "has other names (a hard link)"},
        {dir.filePath("fifo.lock"), "is not a plain file"},
        {dir.filePath("folder.lock"), "cannot open the lock file"},
        {dir.filePath("missing/x.lock"), "the folder must be there and let every user make files"},
    };
    for (const Row& row : rows) {
        station::LockFile lock;
        try {
            lock.claim(row.path.toStdString(), "me\n");
            ADD_FAILURE() << "claimed " << row.path.toStdString();
        } catch (const std::runtime_error& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(row.path.toStdString()), std::string::npos) << said;
            EXPECT_NE(said.find(row.says), std::string::npos) << said;
        }
    }
    EXPECT_EQ(read_file(target), QByteArray("keep"));
    EXPECT_TRUE(QFile::exists(dir.filePath("hard.lock")));

    // A hard link to a held file still shows its holder.
    const std::string held = dir.filePath("held.lock").toStdString();
    station::LockFile holder;
    ASSERT_FALSE(holder.claim(held, "holder\n"));
    ASSERT_EQ(::link(held.c_str(), QFile::encodeName(dir.filePath("held-too.lock"))), 0);
    station::LockFile second;
    EXPECT_EQ(second.claim(dir.filePath("held-too.lock").toStdString(), "me\n"),
              std::optional<std::string>("holder\n"));
}

// A release leaves the file of another station that has taken the place of its own (a file
// renamed over it, or made anew once it was removed).
TEST(StationLock, ReleaseLeavesAFileThatTookItsPlace) {
    for (const bool renamed : {true, false}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(".arena-station.lock");
        station::LockFile lock(station::LockFile::Kind::record);
        ASSERT_FALSE(lock.claim(path.toStdString(), "mine\n"));
        if (renamed) {
            write_file(dir.filePath("new"), "another's\n");
            ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("new")), QFile::encodeName(path)), 0);
        } else {
            ASSERT_TRUE(QFile::remove(path));
            write_file(path, "another's\n");
        }
        lock.release();
        EXPECT_EQ(read_file(path), QByteArray("another's\n")) << (renamed ? "renamed" : "made");
    }
}

// Another user's lock file in a shared sticky folder, readable but not writable for us: its
// lock counts all the same, it is taken over when free and left in place at the end.
TEST(StationLock, AnotherUsersFileIsTakenOverAndLeft) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()), 01777), 0);
    const std::string path = station::port_lock_file(dir.path(), 20002).toStdString();
    // Root's station holds it; the file says so and only root may write it.
    const int held = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::write(held, "1\n/root/project\n", 16), 16);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // As another user: 0 held by someone else, 1 taken over and left, else a failure.
    auto as_other_user = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
            try {
                station::LockFile lock;
                if (auto said = lock.claim(path, "other\n"))
                    ::_exit(*said == "1\n/root/project\n" ? 0 : 13);
                lock.release();
                ::_exit(::access(path.c_str(), F_OK) == 0 ? 1 : 11);
            } catch (...) {
                ::_exit(12);
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(as_other_user(), 0);
    // Root's station killed: its lock is gone, its file stays.
    ::close(held);
    EXPECT_EQ(as_other_user(), 1);
}

TEST(StationLock, RefusalSaysWhatIsSharedAndWhatToChange) {
    const station::LockHolder one{4242, "/home/alice/arena", ""};
    const station::LockHolder two{4343, "/home/bob/arena", ""};
    station::StationPlace unset{"http://localhost:11345", 11345, "", 0};
    const QString here = QDir::currentPath();
    const station::FreePlace next{11346, 1, 0, here + "-2"};
    struct Row {
        station::StationPlace at;
        station::FreePlace free;
        std::vector<station::LockConflict> conflicts;
        QStringList says, not_said;
    };
    const Row rows[] = {
        {unset,
         next,
         {{Shared::port, one}},
         {"另一个工作站（进程 4242，项目文件夹 /home/alice/arena）正在使用仿真端口 11345"
          "（GAZEBO_MASTER_URI http://localhost:11345）。",
          "请先关闭那个工作站", "GAZEBO_MASTER_URI=http://localhost:11346）",
          "：\ncd " + here + " && GAZEBO_MASTER_URI=http://localhost:11346 tools/start.sh 用户名"},
         {"ROS_DOMAIN_ID", "cp -a"}},
        {unset,
         next,
         {{Shared::domain, one}},
         {"正在使用 DDS 域 0（ROS_DOMAIN_ID 未设置，即 0）。", "/cmd_vel",
          "自己的 DDS 域（例如 ROS_DOMAIN_ID=1）",
          "\ncd " + here + " && ROS_DOMAIN_ID=1 tools/start.sh 用户名"},
         {"GAZEBO_MASTER_URI"}},
        {place(9, 232),
         {10, 231, 0, here + "-2"},
         {{Shared::port, one}, {Shared::domain, one}},
         {"（进程 4242，项目文件夹 /home/alice/arena）正在使用仿真端口 9（GAZEBO_MASTER_URI "
          "http://localhost:9）和 DDS 域 232（ROS_DOMAIN_ID=232）。",
          "GAZEBO_MASTER_URI=http://localhost:10）和 DDS 域（例如 ROS_DOMAIN_ID=231）",
          "GAZEBO_MASTER_URI=http://localhost:10 ROS_DOMAIN_ID=231 tools/start.sh 用户名"},
         {}},
        {place(65535, 3),
         {65534, 4, 0, here + "-2"},
         {{Shared::port, one}, {Shared::domain, two}},
         {"进程 4242", "进程 4343", "GAZEBO_MASTER_URI=http://localhost:65534"},
         {}},
        // The folder with the port and the domain: a copy, with a stand-in of its own.
        {unset,
         {11346, 1, 8001, here + "-3"},
         {{Shared::folder, one}, {Shared::port, one}, {Shared::domain, one}},
         {"项目文件夹（在副本中启动：副本 " + here + "-3 中的程序",
          "副本的替身评测服务器使用自己的端口 8001",
          "\ncp -a " + here + " " + here + "-3 && cd " + here +
              "-3 && rm -f score_unsent.txt* && sed -i "
              "'s|^base_server[[:space:]]*[=:].*|base_server = http://127.0.0.1:8001|' "
              "config.ini && GAZEBO_MASTER_URI=http://localhost:11346 ROS_DOMAIN_ID=1 "
              "tools/start.sh 用户名"},
         {}},
        // A holder that has not said who it is (or names a process that has ended).
        {unset, next, {{Shared::port, {}}}, {"另一个工作站正在使用仿真端口 11345"}, {"进程"}},
        {unset, next, {{Shared::port, {7, "", ""}}}, {"（进程 7，项目文件夹 未知）"}, {}},
    };
    for (const Row& row : rows) {
        const QString text = station::refusal_text(row.at, row.conflicts, row.free);
        for (const QString& part : row.says)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        for (const QString& part : row.not_said)
            EXPECT_FALSE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    }
}

// The place comes from GAZEBO_MASTER_URI as the simulator reads it and from ROS_DOMAIN_ID as
// the node reads it; a value that either would refuse stops the start with its own message.
// TMPDIR does not move the lock folder.
TEST(StationLock, PlaceOfTheStationFromItsVariables) {
    QTemporaryDir dir;
    qputenv("ARENA_TEST_ONLY_LOCK_DIR", dir.path().toLocal8Bit());
    qputenv("GAZEBO_MASTER_URI", "http://localhost:23456/");
    qunsetenv("ROS_DOMAIN_ID");
    station::StationLock lock;
    EXPECT_FALSE(station::claim_station(lock).refusal);
    EXPECT_TRUE(QFile::exists(station::port_lock_file(dir.path(), 23456)));
    EXPECT_TRUE(QFile::exists(station::domain_lock_file(dir.path(), 0)));

    struct Row {
        const char* uri;
        const char* domain;  // nullptr: unset
        const char* says;
    };
    const Row rows[] = {
        {"http://localhost:23456/", "7",
         "仿真端口 23456（GAZEBO_MASTER_URI http://localhost:23456/）"},
        {"http://localhost:23457", "", "DDS 域 0（ROS_DOMAIN_ID 未设置，即 0）"},
        {"http://localhost:23457", nullptr, "DDS 域 0（ROS_DOMAIN_ID 未设置，即 0）"},
        {"ftp://x", "1", "GAZEBO_MASTER_URI=\"ftp://x\" does not use http"},
        {"http://localhost:23457", "abc", "ROS_DOMAIN_ID \"abc\" is not a whole number"},
        {"http://localhost:23457", "233", "ROS_DOMAIN_ID \"233\" is not a whole number"},
    };
    for (const Row& row : rows) {
        qputenv("GAZEBO_MASTER_URI", row.uri);
        if (row.domain)
            qputenv("ROS_DOMAIN_ID", row.domain);
        else
            qunsetenv("ROS_DOMAIN_ID");
        station::StationLock other;
        const auto refused = station::claim_station(other).refusal;
        ASSERT_TRUE(refused) << row.uri;
        EXPECT_TRUE(refused->contains(row.says)) << refused->toStdString();
    }
    qunsetenv("GAZEBO_MASTER_URI");
    qunsetenv("ROS_DOMAIN_ID");

    qunsetenv("ARENA_TEST_ONLY_LOCK_DIR");
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    EXPECT_EQ(station::lock_folder().toStdString(), station::machine_lock_folder());
    EXPECT_TRUE(station::machine_lock_folder() == "/run/lock" ||
                station::machine_lock_folder() == "/tmp");
    qunsetenv("TMPDIR");
}

// A lock file that cannot be used takes none of the others with it: each lock that works still
// refuses a second station. What could not be used is said in the station's words.
TEST(StationLock, KeepsTheLocksThatWork) {
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project));
    struct Row {
        QString unusable;  // made a folder
        Shared lock;
        const char* says;
    };
    const Row rows[] = {
        {station::domain_lock_file(dir.path(), 7), Shared::domain, "无法打开 DDS 域的锁文件 "},
        {station::port_lock_file(dir.path(), 20010), Shared::port, "无法打开仿真端口的锁文件 "},
        {station::folder_lock_file(project), Shared::folder, "无法打开项目文件夹的锁文件 "},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(QDir().mkpath(row.unusable));
        station::StationLock first;
        EXPECT_TRUE(first.claim(place(20010, 7), project, dir.path()).empty());
        ASSERT_EQ(first.unusable().size(), 1u);
        EXPECT_EQ(first.unusable()[0].lock, row.lock);
        const QString text = station::lock_unusable_text(first.unusable());
        EXPECT_TRUE(text.contains(row.says + row.unusable)) << text.toStdString();
        EXPECT_TRUE(text.contains("本工作站照常启动")) << text.toStdString();
        EXPECT_FALSE(text.contains("cannot")) << text.toStdString();
        EXPECT_NE(first.unusable()[0].english.find("cannot open the lock file"), std::string::npos);

        // A second station on the same folder, port or domain: refused by each lock that works.
        std::vector<Shared> refused;
        for (Shared s : {Shared::folder, Shared::port, Shared::domain})
            if (s != row.lock) refused.push_back(s);
        station::StationLock second;
        EXPECT_EQ(shared(second.claim(place(20010, 7), project, dir.path())), refused);
        ASSERT_TRUE(QDir(row.unusable).removeRecursively());
    }
}

// The project folder's own lock: a second station in the folder is refused whatever its port
// and domain; a holder on another machine that shares the folder is named with its machine
// and taken at its word (its process cannot be looked at from here).
TEST(StationLock, OneStationPerProjectFolderAlsoAcrossMachines) {
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project));
    {
        station::StationLock first;
        ASSERT_TRUE(first.claim(place(20020, 8), project, dir.path()).empty());
        station::StationLock second;
        const auto conflicts = second.claim(place(20021, 9), project, dir.path());
        ASSERT_EQ(shared(conflicts), std::vector<Shared>{Shared::folder});
        EXPECT_EQ(conflicts[0].holder.pid, qint64(getpid()));
        EXPECT_EQ(conflicts[0].holder.project_folder, project);
        EXPECT_TRUE(conflicts[0].holder.host.isEmpty());
        const QString here = QDir::currentPath();
        const QString text =
            station::refusal_text(place(20021, 9), conflicts, {20022, 10, 0, here + "-2"});
        EXPECT_TRUE(
            text.contains(QString("另一个工作站（进程 %1，项目文件夹 %2）正在使用项目文件夹")
                              .arg(getpid())
                              .arg(project)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("待发成绩")) << text.toStdString();
        EXPECT_TRUE(text.contains("请先关闭那个工作站")) << text.toStdString();
        EXPECT_TRUE(text.contains("在副本中启动")) << text.toStdString();
        // How to make a copy that builds alone, with this folder's path; its port and domain
        // are this shell's (they were not refused), its outbox is the original's.
        EXPECT_TRUE(text.endsWith("\ncp -a " + here + " " + here + "-2 && cd " + here +
                                  "-2 && rm -f score_unsent.txt* && tools/start.sh 用户名"))
            << text.toStdString();
        EXPECT_FALSE(text.contains("GAZEBO_MASTER_URI")) << text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(station::folder_lock_file(project)));

    // Held by a station on another machine, as a record lock of the whole file.
    const QByteArray path = QFile::encodeName(station::folder_lock_file(project));
    const int held = ::open(path.constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::write(held, "999999999\n/home/alice/arena\nlab-pc-7\n", 38), 38);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    station::StationLock here;
    const auto conflicts = here.claim(place(20022, 10), project, dir.path());
    ASSERT_EQ(shared(conflicts), std::vector<Shared>{Shared::folder});
    EXPECT_EQ(conflicts[0].holder.pid, 999999999);
    EXPECT_EQ(conflicts[0].holder.host, QString("lab-pc-7"));
    const QString text = station::refusal_text(place(20022, 10), conflicts,
                                               {20023, 11, 0, QDir::currentPath() + "-2"});
    EXPECT_TRUE(
        text.contains("另一台机器 lab-pc-7 上的工作站（进程 999999999，项目文件夹 "
                      "/home/alice/arena）正在使用项目文件夹"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("文件服务器")) << text.toStdString();
    // Let go (its machine crashed and the server freed it): taken over.
    ::close(held);
    EXPECT_TRUE(here.claim(place(20022, 10), project, dir.path()).empty());
    EXPECT_EQ(here.port_taken_over(), std::string());
}

// The program that listens on a port: this one, by its process id and name; a free port has
// none.
TEST(StationLock, PortHolderIsNamed) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    const int port = ntohs(address.sin_port);
    const auto holder = station::port_holder(port);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, qint64(getpid()));
    EXPECT_EQ(holder->name, QString("test_station_lock"));
    ::close(server);
    EXPECT_FALSE(station::port_holder(port));
}

namespace {

// A socket of this process that listens on a port of every address; -1 where none is free.
struct Listening {
    Listening() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
            ::listen(fd, 4) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listening() { ::close(fd); }
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = -1;
};

}  // namespace

// The place that a refusal offers: the next port and domain that no running station holds,
// a port that nothing listens on, a stand-in port of its own where base_server is a stand-in's
// (never the simulator's), and a copy's folder that is not there yet.
TEST(StationLock, FreePlaceSkipsWhatIsTaken) {
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project + "-2"));
    const Listening listening;
    ASSERT_GT(listening.port, 3);
    const int held_port = listening.port - 1;
    station::StationLock running;
    ASSERT_TRUE(running.claim(place(held_port, 101), dir.filePath("other"), dir.path()).empty());
    // A file left by a station that has ended holds nothing.
    write_file(station::domain_lock_file(dir.path(), 102), "999999999\n/gone\n");

    const station::FreePlace free =
        station::free_place(place(held_port - 1, 100), dir.path(), project,
                            QString("http://127.0.0.1:%1/").arg(held_port));
    EXPECT_GT(free.port, listening.port);
    EXPECT_FALSE(station::port_holder(free.port));
    EXPECT_EQ(free.domain, 102);
    EXPECT_GT(free.stand_in_port, listening.port);
    EXPECT_NE(free.stand_in_port, free.port);
    EXPECT_FALSE(station::port_holder(free.stand_in_port));
    EXPECT_EQ(free.copy_folder, project + "-3");
    for (const char* base : {"http://localhost:8000", "https://127.0.0.1:8000", ""})
        EXPECT_EQ(
            station::free_place(place(held_port - 1, 100), dir.path(), project, base).stand_in_port,
            0)
            << base;
}

// A lock file left by a station that has ended, whose process id another process has since
// got: the station is said to have ended all the same (the file names its start time too).
TEST(StationLock, EndedHolderWhoseIdIsTakenAgainHasEnded) {
    QTemporaryDir dir;
    qputenv("ARENA_TEST_ONLY_LOCK_DIR", dir.path().toLocal8Bit());
    qputenv("ROS_DOMAIN_ID", "103");
    const Listening orphan;  // the simulator that the ended station left
    ASSERT_GT(orphan.port, 0);
    qputenv("GAZEBO_MASTER_URI", QByteArray("http://localhost:") + QByteArray::number(orphan.port));
    const QString ended = QString("此前在这个端口上的工作站（进程 %1）已经结束").arg(getpid());
    const struct {
        QByteArray start;  // of the process with this id when the file was written
        bool ended;
    } rows[] = {{"1", true}, {start_time(), false}, {"", false}};
    for (const auto& row : rows) {
        write_file(station::port_lock_file(dir.path(), orphan.port),
                   QByteArray::number(qint64(getpid())) + " " + row.start + "\n/old/project\n");
        station::StationLock lock;
        const station::StationClaim claim = station::claim_station(lock);
        ASSERT_FALSE(claim.refusal) << claim.refusal->toStdString();
        ASSERT_TRUE(claim.port_held) << row.start.toStdString();
        EXPECT_EQ(claim.port_held->contains(ended), row.ended)
            << row.start.toStdString() << ": " << claim.port_held->toStdString();
    }
    qunsetenv("ARENA_TEST_ONLY_LOCK_DIR");
}
