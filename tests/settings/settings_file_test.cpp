// A settings file that changed on disk since it was read or written is never written over:
// the content counts, not the size or the time stamp; a file that is gone is written again.
#include "settings/settings_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put_bytes(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// config.ini in a folder of its own, holding `content` and read into `in_use`.
struct ReadFile {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    settings::SettingsFile file{path};
    settings::Settings in_use;
    explicit ReadFile(const QByteArray& content) {
        put_bytes(path, content);
        file.read(in_use);
    }
};

}  // namespace

TEST(SettingsFile, NeverWritesOverAChangeOnDisk) {
    const QByteArray first = "[system]\nbase_server = http://127.0.0.1:8000\n";
    ReadFile read(first);
    const QString& path = read.path;
    settings::SettingsFile& file = read.file;
    settings::Settings& in_use = read.in_use;
    in_use.set("system", "flag", "0");
    file.write(in_use);
    const QByteArray written = in_use.text().toUtf8();
    EXPECT_EQ(bytes_of(path), written);

    struct Row {
        const char* name;
        QByteArray edit;
        bool keep_time;
    };
    QByteArray same_size = written;
    same_size.replace("8000", "8001");
    const Row rows[] = {
        {"same size, same time stamp", same_size, true},
        {"a comment", "# by hand\n" + written, false},
        {"emptied", QByteArray(), false},
    };
    for (const Row& row : rows) {
        const QDateTime stamp = QFileInfo(path).lastModified();
        put_bytes(path, row.edit);
        if (row.keep_time) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        EXPECT_THROW(file.check_unchanged(), settings::WriteRefused) << row.name;
        try {
            file.write(in_use);
            ADD_FAILURE() << row.name << ": written";
        } catch (const settings::WriteRefused& e) {
            const QString said = QString::fromUtf8(e.what());
            EXPECT_TRUE(said.contains("被修改过") && said.contains("重载配置"))
                << said.toStdString();
        }
        EXPECT_EQ(bytes_of(path), row.edit) << row.name;
        // Put back as it was written: the file is the one known again.
        put_bytes(path, written);
        EXPECT_NO_THROW(file.write(in_use)) << row.name;
    }

    // A file that is gone holds nothing to lose; one read again is the one known.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_NO_THROW(file.write(in_use));
    EXPECT_EQ(bytes_of(path), written);
    put_bytes(path, first);
    settings::Settings again;
    file.read(again);
    EXPECT_NO_THROW(file.write(again));
    EXPECT_EQ(bytes_of(path), again.text().toUtf8());
}

// After a read that failed, or one whose content could not be used, no write replaces the
// file, whatever it holds: the station's settings do not stand for it. A read that succeeds
// ends that.
TEST(SettingsFile, FailedReadRefusesEveryWriteUntilAReadSucceeds) {
    const QByteArray good = "[system]\nflag = 0\n";
    struct Row {
        const char* name;
        QByteArray on_disk;  // empty: no file
        bool read_throws;    // else the caller calls read_failed
    };
    const Row rows[] = {
        {"a line that is not INI", "[system]\nnot a setting\n", true},
        {"a repeated key", "[system]\nflag = 0\nflag = 1\n", true},
        {"bad UTF-8", "[system]\nflag = \xff\n", true},
        {"no file", QByteArray(), true},
        {"read, but not of use", "[other]\nkey = 1\n", false},
    };
    for (const Row& row : rows) {
        ReadFile read(good);
        const QString& path = read.path;
        settings::SettingsFile& file = read.file;
        settings::Settings& in_use = read.in_use;
        if (row.on_disk.isEmpty())
            ASSERT_TRUE(QFile::remove(path));
        else
            put_bytes(path, row.on_disk);
        settings::Settings again;
        if (row.read_throws) {
            EXPECT_THROW(file.read(again), settings::Error) << row.name;
        } else {
            file.read(again);
            file.read_failed("no section [maze]");
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                file.write(in_use);
                ADD_FAILURE() << row.name << ": written";
            } catch (const settings::WriteRefused& e) {
                const QString said = QString::fromUtf8(e.what());
                EXPECT_TRUE(said.contains("上次重载配置失败") &&
                            said.contains("重载成功后即可保存"))
                    << row.name << ": " << said.toStdString();
            }
            EXPECT_THROW(file.check_unchanged(), settings::WriteRefused) << row.name;
        }
        EXPECT_EQ(QFileInfo::exists(path), !row.on_disk.isEmpty()) << row.name;
        if (!row.on_disk.isEmpty()) {
            EXPECT_EQ(bytes_of(path), row.on_disk) << row.name;
        }

        put_bytes(path, good);
        settings::Settings fixed;
        file.read(fixed);
        fixed.set("system", "flag", "1");
        EXPECT_NO_THROW(file.write(fixed)) << row.name;
        EXPECT_EQ(bytes_of(path), fixed.text().toUtf8()) << row.name;
    }
}

// A write that fails leaves config.ini as it then is, with nothing beside it, and says why:
// a disk that takes no more keeps the old file; an edit made once the new file is on disk,
// right before it would replace the old one, is kept and the new file goes. The next write
// is not taken for a change on disk (after the edit, once the file is read again).
TEST(SettingsFile, FailedWriteLeavesTheFileAndSaysWhy) {
    enum class Fault { file_size_limit, edit_before_replace };
    const QByteArray first = "[system]\nflag = 0\n", edit = "# by hand\n[system]\nflag = 2\n";
    const struct Row {
        const char* name;
        Fault fault;
        QByteArray on_disk;  // config.ini after the failed write
        bool refused;        // settings::WriteRefused, else settings::Error
        QString said_start;  // %1: the file's path
        QString said_end;
        int checks;  // calls of the check before the replace, in both writes
    } rows[] = {
        {"the disk takes no more", Fault::file_size_limit, first, false, "无法写入设置文件%1(",
         "文件保持原样。", 1},
        {"edited before the replace", Fault::edit_before_replace, edit, true, "%1未写入",
         "然后再保存。", 2},
    };
    for (const Row& row : rows) {
        ReadFile read(first);
        const QString& path = read.path;
        settings::SettingsFile& file = read.file;
        settings::Settings& in_use = read.in_use;
        in_use.set("system", "flag", "1");
        int checks = 0;
        file.set_before_check([&] {
            if (checks++ == 0 && row.fault == Fault::edit_before_replace) put_bytes(path, edit);
        });
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (row.fault == Fault::file_size_limit) {
            const rlimit small{4, before.rlim_max};  // below the new content
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        QString said;
        bool refused = false;
        try {
            file.write(in_use);
            said = "written";
        } catch (const settings::WriteRefused& e) {
            said = QString::fromUtf8(e.what());
            refused = true;
        } catch (const settings::Error& e) {
            said = QString::fromUtf8(e.what());
        }
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(refused, row.refused) << row.name << ": " << said.toStdString();
        EXPECT_TRUE(said.startsWith(row.said_start.arg(path)))
            << row.name << ": " << said.toStdString();
        EXPECT_TRUE(said.endsWith(row.said_end)) << row.name << ": " << said.toStdString();
        EXPECT_EQ(bytes_of(path), row.on_disk) << row.name;
        EXPECT_EQ(QDir(read.dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"config.ini"})
            << row.name;

        settings::Settings next = in_use;
        if (row.refused) {
            next = settings::Settings();
            file.read(next);
            next.set("system", "flag", "3");
        }
        EXPECT_NO_THROW(file.write(next)) << row.name;
        EXPECT_EQ(checks, row.checks) << row.name;
        EXPECT_EQ(bytes_of(path), next.text().toUtf8()) << row.name;
    }
}
