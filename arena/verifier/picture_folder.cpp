#include "picture_folder.h"

#include <opencv2/imgcodecs.hpp>

#include <stdexcept>

#include "common/file_io.h"

namespace verifier {

int first_free_number(const std::filesystem::path& base) {
    int n = 1;
    std::error_code ec;
    while (std::filesystem::exists(std::filesystem::symlink_status(base / std::to_string(n), ec)))
        ++n;
    return n;
}

int make_picture_folder(const std::filesystem::path& base) {
    const int n = first_free_number(base);
    const std::filesystem::path folder = base / std::to_string(n);
    std::error_code ec;
    if (!std::filesystem::create_directory(folder, ec)) {
        throw std::runtime_error("cannot create the picture folder " + folder.string() + " (" +
                                 (ec ? ec.message() : "it exists") +
                                 "); check that the working folder is writable");
    }
    return n;
}

std::vector<std::string> write_pictures(const std::filesystem::path& folder,
                                        const PictureDict& pictures) {
    std::vector<std::string> failed;
    for (const auto& [key, picture] : pictures) {
        const std::string path = (folder / (key + ".png")).string();
        std::string reason = "the picture could not be encoded or the file not written";
        bool written = false;
        try {
            std::vector<unsigned char> png;
            written = !picture.empty() && cv::imencode(".png", picture, png);
            if (written)
                common::write_file_atomically(
                    path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
            if (picture.empty()) reason = "the picture is empty";
        } catch (const cv::Exception& e) {
            reason = e.what();
        } catch (const common::FileError& e) {
            written = false;
            reason = e.cause();
        }
        if (!written) failed.push_back(path + ": " + reason);
    }
    return failed;
}

}  // namespace verifier
