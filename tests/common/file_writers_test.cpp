// The station's file writers on a full disk (a file-size limit in a child process), on a
// read-only target, in a missing folder and with a folder in the target's place: the failure
// is reported and the file stays as it was, byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "data_store.h"
#include "evalclient/archive_file.h"
#include "evalclient/score_file.h"
#include "maze/generate.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// A uniquely named folder under the system's temporary folder, made on construction and removed
// with everything inside it on destruction.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "file-writers-XXXXXX").string();
        // mkdtemp replaces the six X's inside pattern's own buffer, so pattern then holds the real
        // name; on failure the test stops instead of running without a folder.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // Giving the owner full rights on the folder first lets remove_all enter and empty it; the
        // error_code overloads put failures in ec instead of throwing from a destructor.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string: the stream fails, so both iterators are at the end at
    // once.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, before the caller
    // goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // Sorting makes two listings of the same folder compare equal whatever order the directory
    // returns.
    std::sort(names.begin(), names.end());
    return names;
}

// threw is true only when the child exited with status 0, which it does only after catching a
// std::exception; message holds that exception's what().
struct ChildOutcome {
    bool threw = false;
    std::string message;
};

// Runs `write` in a child process whose files may not grow past `limit` bytes.
ChildOutcome under_file_size_limit(rlim_t limit, const std::function<void()>& write) {
    // The pipe carries the exception text from the child to the parent.
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit rl{limit, limit};
        // A failed setrlimit exits with 3, which the parent reads as no failure reported.
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
        try {
            write();
        } catch (const std::exception& e) {
            const std::string what = e.what();
            (void)!::write(fds[1], what.data(), what.size());
            // _exit skips exit handlers and the output buffers copied from the parent, so the
            // child writes nothing twice.
            _exit(0);
        }
        // write returned normally: status 1, counted as no failure.
        _exit(1);
    }
    // With the parent's write end closed, read returns 0 once the child's end closes, which ends
    // the loop below.
    close(fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) outcome.message.append(buffer, n);
    close(fds[0]);
    int status = 0;
    // The pipe is drained before waitpid: a message larger than the pipe's buffer would otherwise
    // block the child while the parent waits for it.
    waitpid(pid, &status, 0);
    // Death by a signal, status 1 and status 3 all leave threw false.
    outcome.threw = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

maze::MazeGrid closed_grid() { return maze::MazeGrid(16, std::vector<std::string>(16, "0000")); }

// One writer of the station: the file it writes in `folder` and how it writes it.
struct Writer {
    const char* name;
    std::function<fs::path(const fs::path& folder)> target;
    // Built without touching the target, so it can be compared with what write leaves behind.
    std::function<std::string()> text;  // what a successful write leaves
    // Runs inside the child in the full-disk test, so only the file on disk and the pipe tell the
    // parent what happened.
    std::function<void(const fs::path& target)> write;
};

std::vector<Writer> writers() {
    // At 200000 bytes, half of it (100000) is a limit the write crosses part-way.
    static const std::string archive(200000, 'z');
    static const QString ini = [] {
        QString text = QStringLiteral("[maze]\n");
        for (int i = 0; i < 100; ++i)  // smaller than Qt's write buffer, as config.ini is
            text += QStringLiteral("key%1 = value %1\n").arg(i);
        return text;
    }();
    return {
        {"settings file", [](const fs::path& f) { return f / "config.ini"; },
         [] {
             // Reads the same ini as the write lambda, so a write that succeeds leaves exactly
             // s.text().
             settings::Settings s;
             s.read_text(ini);
             return s.text().toStdString();
         },
         [](const fs::path& target) {
             settings::Settings s;
             s.read_text(ini);
             s.write_file(QString::fromStdString(target.string()));
         }},
        {"world file", [](const fs::path& f) { return f / "level.world"; },
         [] {
             generate::Generate g;
             g.generate_all(closed_grid());
             return g.text();
         },
         [](const fs::path& target) {
             generate::Generate g;
             g.generate_all(closed_grid());
             g.save(target.string());
         }},
        {"downloaded archive", [](const fs::path& f) { return f / "program.zip"; },
         [] { return archive; },
         [](const fs::path& target) { evalclient::save_archive(target.string(), archive); }},
        {"server archive",
         [](const fs::path& f) { return evalserver::DataStore(f).archive_path("alice"); },
         [] { return archive; },
         [](const fs::path& target) {
             // Two parent_path steps lead back from the archive path to the folder the target
             // lambda gave DataStore, so both lambdas use the same store.
             evalserver::DataStore(target.parent_path().parent_path())
                 .write_archive("alice", archive);
         }},
    };
}

// Each writer is tried at limit 0, where no byte fits, and at half its text, e.g. 100000 of the
// archive's 200000 bytes, where the write breaks midway.
TEST(FileWriters, FullDiskKeepsTheOldFile) {
    for (const Writer& w : writers()) {
        const std::string text = w.text();
        for (const rlim_t limit : {rlim_t(0), rlim_t(text.size() / 2)}) {
            SCOPED_TRACE(std::string(w.name) + ", file-size limit " + std::to_string(limit));
            TempDir dir;
            const fs::path target = w.target(dir.path());
            // The old file is made in the parent before any limit applies, so the limit only
            // bounds what the writer adds.
            write_bytes(target, "old content\n");
            // Taken before the write so that a temporary file left beside the target shows up as a
            // difference.
            const auto before = names_in(target.parent_path());
            const ChildOutcome outcome = under_file_size_limit(limit, [&] { w.write(target); });
            EXPECT_TRUE(outcome.threw) << "the writer reported no failure";
            // The reported failure must name the target's file.
            EXPECT_NE(outcome.message.find(target.filename().string()), std::string::npos)
                << outcome.message;
            EXPECT_EQ(read_bytes(target), "old content\n");
            EXPECT_EQ(names_in(target.parent_path()), before) << "a temporary file was left";
        }
        // Without the limit the same writer replaces the file.
        TempDir dir;
        const fs::path target = w.target(dir.path());
        write_bytes(target, "old content\n");
        w.write(target);
        EXPECT_EQ(read_bytes(target), text) << w.name;
    }
}

TEST(AtomicWrite, PlacesThatCannotBeWritten) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> make;  // returns the target
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"read-only target",
         [](const fs::path& d) {
             write_bytes(d / "ro.txt", "old");
             fs::permissions(d / "ro.txt", fs::perms::owner_read);
             return d / "ro.txt";
         },
         "read-only"},
        {"missing folder", [](const fs::path& d) { return d / "absent" / "f.txt"; },
         "does not exist"},
        {"folder in the target's place",
         [](const fs::path& d) {
             fs::create_directory(d / "taken");
             write_bytes(d / "taken" / "inside", "old");
             return d / "taken";
         },
         "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits, so as root the read-only case would be written; it is
        // skipped.
        if (geteuid() == 0 && c.reason == "read-only") continue;  // root writes anyway
        TempDir dir;
        const fs::path target = c.make(dir.path());
        const auto before = names_in(dir.path());
        // For the folder case content stays empty and the file inside the folder is checked
        // instead.
        const std::string content = fs::is_regular_file(target) ? read_bytes(target) : "";
        try {
            common::write_file_atomically(target.string(), "new");
            // Reached only when write_file_atomically returns without throwing.
            ADD_FAILURE() << "no failure";
        } catch (const common::FileError& e) {
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            // The message must carry the full target path, not just its name.
            EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
        }
        // The listing of the whole temporary folder must be unchanged: no temporary file left
        // beside the target.
        EXPECT_EQ(names_in(dir.path()), before);
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(read_bytes(target), content);
        } else if (fs::is_directory(target)) {
            EXPECT_EQ(read_bytes(target / "inside"), "old");
        }
    }
}

TEST(AtomicWrite, KeepsTheTargetsPermissionsAndWritesThroughALink) {
    TempDir dir;
    const fs::path target = dir.path() / "secret.txt";
    write_bytes(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, dir.path() / "link.txt");
    // Writing through the link must change the file it points to and leave the link a link, not
    // replace it with a regular file.
    common::write_file_atomically((dir.path() / "link.txt").string(), "new");
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
    // Masking with perms::all keeps only the permission bits; owner read and write must survive
    // the replacement.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// An append that fails part-way leaves no fragment: the file keeps its size.
TEST(Appends, FailedAppendLeavesNoTornRecord) {
    struct Appender {
        const char* name;
        std::function<fs::path(const fs::path& dir)> target;
        std::function<void(const fs::path& target, const std::string& record)> append;
    };
    const std::vector<Appender> appenders = {
        {"score.txt", [](const fs::path& d) { return d / "score.txt"; },
         [](const fs::path& t, const std::string& r) {
             evalclient::append_score_record(t.string(), r);
         }},
        {"server score file",
         [](const fs::path& d) { return evalserver::DataStore(d).score_path("alice"); },
         [](const fs::path& t, const std::string& r) {
             evalserver::DataStore(t.parent_path().parent_path()).append_score("alice", r);
         }},
    };
    const std::string old = "first record\n~end~\n";
    const std::string record(10000, 'r');
    for (const Appender& a : appenders) {
        // With 0 no byte of the record fits; with 5000, half of the 10000-byte record can land
        // before the write fails.
        for (const rlim_t extra : {rlim_t(0), rlim_t(record.size() / 2)}) {
            SCOPED_TRACE(std::string(a.name) + ", room for " + std::to_string(extra) + " bytes");
            TempDir dir;
            const fs::path target = a.target(dir.path());
            write_bytes(target, old);
            const ChildOutcome outcome =
                under_file_size_limit(old.size() + extra, [&] { a.append(target, record); });
            EXPECT_TRUE(outcome.threw) << "the append reported no failure";
            // The size must be back at 19 bytes: bytes that got in before the failure must not
            // remain.
            EXPECT_EQ(fs::file_size(target), old.size());
            EXPECT_EQ(read_bytes(target), old);
        }
        TempDir dir;
        const fs::path target = a.target(dir.path());
        write_bytes(target, old);
        // A short append with no limit must land after the old text, so the appenders do append.
        a.append(target, "next\n");
        EXPECT_EQ(read_bytes(target), old + "next\n") << a.name;
    }
}

}  // namespace
