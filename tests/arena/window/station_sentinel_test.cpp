// The station's sentinel: once its socket ends (the station is gone), it ends each process
// group noted, with what the group's programs started, and leaves alone a group whose number
// the system has given to a later leader.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../../support/process_tree.h"
#include "common/group_note.h"

extern char** environ;

namespace {

// A shell that leads a group of its own and starts a program of its own, whose process id it
// writes to `file`.
pid_t group_with_child(const QString& file) {
    const QByteArray script = "sleep 300 & echo $! > '" + file.toLocal8Bit() + "'; wait";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execlp("sh", "sh", "-c", script.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
}

qint64 written_pid(const QString& file) {
    for (int i = 0; i < 200; ++i) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const qint64 pid = f.readAll().trimmed().toLongLong();
            if (pid > 0) return pid;
        }
        ::usleep(20 * 1000);
    }
    return 0;
}

void note(int socket, pid_t group, unsigned long long start) {
    char text[48];
    const std::size_t size = common::group_note(text, sizeof text, group, start);
    ASSERT_GT(size, 0u);
    ASSERT_EQ(::send(socket, text, size, MSG_NOSIGNAL), ssize_t(size));
}

}  // namespace

TEST(Sentinel, EndsTheGroupsNotedOnceTheStationIsGone) {
    // What the groups' shells start comes back to this test when they end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    const pid_t noted = group_with_child(dir.filePath("noted"));
    const pid_t reused = group_with_child(dir.filePath("reused"));
    const qint64 noted_child = written_pid(dir.filePath("noted"));
    const qint64 reused_child = written_pid(dir.filePath("reused"));
    ASSERT_GT(noted_child, 0);
    ASSERT_GT(reused_child, 0);

    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    const std::string program =
        qEnvironmentVariable("ARENA_BIN_DIR").toStdString() + "/station_sentinel";
    char* argv[] = {const_cast<char*>("station_sentinel"), nullptr};
    pid_t sentinel = 0;
    ASSERT_EQ(::posix_spawn(&sentinel, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);

    note(ends[0], noted, common::process_start_time(noted));
    // As if the number had gone to another leader: its start time is not the one noted.
    note(ends[0], reused, common::process_start_time(reused) + 1);
    EXPECT_TRUE(test_support::is_running(noted_child));
    ::close(ends[0]);  // the station is gone

    int status = 0;
    ASSERT_EQ(::waitpid(sentinel, &status, 0), sentinel);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::waitpid(noted, &status, 0), noted);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(test_support::is_running(noted_child));
    EXPECT_TRUE(test_support::is_running(reused));
    EXPECT_TRUE(test_support::is_running(reused_child));

    ::kill(-reused, SIGKILL);
    for (pid_t pid : {reused, pid_t(noted_child), pid_t(reused_child)}) ::waitpid(pid, nullptr, 0);
}

TEST(Sentinel, StartTimeIsReadFromTheProcessTable) {
    EXPECT_GT(common::process_start_time(::getpid()), 0u);
    EXPECT_EQ(common::process_start_time(0), 0u);
    char text[48];
    const std::size_t size = common::group_note(text, sizeof text, 4321, 987654321);
    EXPECT_EQ(std::string(text, size), "4321 987654321\n");
    EXPECT_EQ(common::group_note(text, 8, 4321, 987654321), 0u);  // does not fit
}
