#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace evalserver {

// A request named a user name that user_name_problem() refuses.
class InvalidUserName : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The data folder: "archives/<user>.zip" holds each user's one program archive,
// "scores/<user>.txt" each user's score records, appended as received.
// Failures of the file system throw std::runtime_error naming the file.
class DataStore {
public:
    // Creates the folder and its two sub-folders when missing.
    explicit DataStore(const std::filesystem::path& data_dir);

    std::filesystem::path archive_path(const std::string& user) const;
    std::filesystem::path score_path(const std::string& user) const;

    bool has_archive(const std::string& user) const;
    // The stored bytes, or nothing when this user has no archive.
    std::optional<std::string> read_archive(const std::string& user) const;
    // Replaces the stored archive as a whole: a failed write leaves the old one in place.
    void write_archive(const std::string& user, const std::string& bytes);
    void append_score(const std::string& user, const std::string& record);

private:
    std::filesystem::path user_file(const std::filesystem::path& dir, const std::string& user,
                                    const char* suffix) const;

    std::filesystem::path archives_;
    std::filesystem::path scores_;
    mutable std::mutex mutex_;
};

}  // namespace evalserver
