// A settings file that changed on disk since it was read or written is never written over:
// the content counts, not the size or the time stamp; a file that is gone is written again.
#include "settings/settings_file.h"

#include <QDateTime>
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

}  // namespace

TEST(SettingsFile, NeverWritesOverAChangeOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    const QByteArray first = "[system]\nbase_server = http://127.0.0.1:8000\n";
    put_bytes(path, first);
    settings::SettingsFile file(path);
    settings::Settings in_use;
    file.read(in_use);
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

// A failed write says so in the station's words, with the system's reason, and leaves the
// file whole; the next write is not taken for a change on disk.
TEST(SettingsFile, FailedWriteIsSaidAndLeavesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    put_bytes(path, "[system]\n");
    settings::SettingsFile file(path);
    settings::Settings in_use;
    file.read(in_use);
    in_use.set("system", "flag", "519");
    // A file-size limit below the new content.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString said;
    try {
        file.write(in_use);
    } catch (const settings::WriteRefused& e) {
        said = "refused: " + QString::fromUtf8(e.what());
    } catch (const settings::Error& e) {
        said = QString::fromUtf8(e.what());
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(said.startsWith("无法写入设置文件" + path + "(")) << said.toStdString();
    EXPECT_TRUE(said.endsWith("文件保持原样。")) << said.toStdString();
    EXPECT_EQ(bytes_of(path), QByteArray("[system]\n"));
    EXPECT_NO_THROW(file.write(in_use));
    EXPECT_EQ(bytes_of(path), in_use.text().toUtf8());
}
