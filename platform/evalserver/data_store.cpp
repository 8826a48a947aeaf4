/*
 * Maps user names to files in two folders made at construction, and reads, replaces and appends
 * those files under one mutex so that server threads never work on them at the same time. Every
 * path goes through user_file, which refuses a bad name before any file is touched.
 */
#include "data_store.h"

#include <system_error>

#include "common/file_io.h"
#include "user_name.h"

namespace fs = std::filesystem;

namespace evalserver {
namespace {

fs::path make_folder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An existing folder is no error; the directory check still fails when the path names
    // something else and no error was reported.
    if (ec || !fs::is_directory(path))
        throw std::runtime_error("cannot create the folder " + path.string() + ": " +
                                 (ec ? ec.message() : "a file of that name is in the way"));
    return path;
}

}  // namespace

DataStore::DataStore(const fs::path& data_dir)
    : archives_(make_folder(data_dir / "archives")), scores_(make_folder(data_dir / "scores")) {}

fs::path DataStore::user_file(const fs::path& dir, const std::string& user,
                              const char* suffix) const {
    const std::string problem = user_name_problem(user);
    if (!problem.empty()) throw InvalidUserName(problem);
    fs::path path = dir / (user + suffix);
    // The name checks above keep the file in its folder; make sure of it.
    if (path.parent_path() != dir) throw InvalidUserName("the user name leaves the data folder");
    return path;
}

fs::path DataStore::archive_path(const std::string& user) const {
    return user_file(archives_, user, ".zip");
}

fs::path DataStore::score_path(const std::string& user) const {
    return user_file(scores_, user, ".txt");
}

bool DataStore::has_archive(const std::string& user) const {
    const fs::path path = archive_path(user);
    // The path is built before locking, so a refused name throws without taking the mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> DataStore::read_archive(const std::string& user) const {
    const fs::path path = archive_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    // With an error code, exists returns false on failure too, so a folder that cannot be searched
    // reads as no archive.
    if (!fs::exists(path, ec)) return std::nullopt;
    return common::read_whole_file(path.string());
}

void DataStore::write_archive(const std::string& user, const std::string& bytes) {
    const fs::path path = archive_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    common::write_file_atomically(path.string(), bytes);
}

void DataStore::append_score(const std::string& user, const std::string& record) {
    const fs::path path = score_path(user);
    std::lock_guard<std::mutex> lock(mutex_);
    common::append_to_file(path.string(), record);
}

}  // namespace evalserver
