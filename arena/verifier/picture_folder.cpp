/*
 * Finds and creates numbered picture folders, and writes a set of named pictures into one as PNG
 * files. make_picture_folder takes the number from first_free_number and creates that folder.
 * write_pictures then wraps each picture's pixels in a QImage, encodes it to PNG in memory and
 * writes the bytes with common::write_file_atomically. A failed picture adds a reason to the
 * returned list and the loop moves on to the next picture.
 */
#include "picture_folder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/file_io.h"

namespace verifier {

int first_free_number(const std::filesystem::path& base) {
    int n = 1;
    std::error_code ec;
    // symlink_status counts a dangling link named n as taken. A status that cannot be read counts
    // as free. Example: with folders 1 and 3 present, the result is 2.
    while (std::filesystem::exists(std::filesystem::symlink_status(base / std::to_string(n), ec)))
        ++n;
    return n;
}

int make_picture_folder(const std::filesystem::path& base) {
    const int n = first_free_number(base);
    const std::filesystem::path folder = base / std::to_string(n);
    std::error_code ec;
    // false without `ec` means the folder appeared between the check and the creation, hence "it
    // exists".
    if (!std::filesystem::create_directory(folder, ec)) {
        throw std::runtime_error("cannot create the picture folder " + folder.string() + " (" +
                                 (ec ? ec.message() : "it exists") +
                                 "); check that the working folder is writable");
    }
    return n;
}

namespace {

// The picture as a QImage over its pixels (no copy), or a null image for a kind of picture
// that has no PNG form here.
QImage image_over(const cv::Mat& picture) {
    // Only 8-bit, two-dimensional pictures are wrapped. The QImage shares `picture`'s memory, so
    // it is valid only while that picture lives.
    if (picture.depth() != CV_8U || picture.dims != 2) return {};
    const auto step = static_cast<qsizetype>(picture.step);
    switch (picture.channels()) {
        case 1:
            return QImage(picture.data, picture.cols, picture.rows, step,
                          QImage::Format_Grayscale8);
        case 3:
            return QImage(picture.data, picture.cols, picture.rows, step, QImage::Format_BGR888);
        case 4:  // B, G, R, A in memory: ARGB32 on a little-endian machine
            return QImage(picture.data, picture.cols, picture.rows, step, QImage::Format_ARGB32);
        default:
            return {};
    }
}

}  // namespace

std::vector<std::string> write_pictures(const std::filesystem::path& folder,
                                        const PictureDict& pictures) {
    std::vector<std::string> failed;
    for (const auto& [key, picture] : pictures) {
        // Two entries with the same key map to the same path, so the later one replaces the
        // earlier file.
        const std::string path = (folder / (key + ".png")).string();
        if (picture.empty()) {
            failed.push_back(path + ": the picture is empty");
            continue;
        }
        const QImage image = image_over(picture);
        if (image.isNull()) {
            failed.push_back(path + ": a picture of " + std::to_string(picture.channels()) +
                             " channels of that depth cannot be written as PNG");
            continue;
        }
        // Encoding into memory first means a failed encode writes no file at all. The atomic write
        // then gets the whole PNG at once.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            failed.push_back(path + ": " + writer.errorString().toStdString());
            continue;
        }
        try {
            common::write_file_atomically(
                path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        } catch (const common::FileError& e) {
            failed.push_back(path + ": " + e.cause());
        }
    }
    // An empty list means every picture was written. An empty dictionary also gives an empty list.
    return failed;
}

}  // namespace verifier
