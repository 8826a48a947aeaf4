#pragma once

// The verifier's numbered picture folders: "1", "2", ... in the working folder.

#include <filesystem>
#include <string>
#include <vector>

#include "verifier_pictures.h"

namespace verifier {

// The lowest n from 1 up for which nothing named n exists in `base`.
int first_free_number(const std::filesystem::path& base);

// Creates the folder `base`/n for the first free n and returns its number; throws
// std::runtime_error when it cannot be made.
int make_picture_folder(const std::filesystem::path& base);

// Writes each picture as `folder`/<key>.png in order; returns the paths that could not
// be written, each with the reason.
std::vector<std::string> write_pictures(const std::filesystem::path& folder,
                                        const PictureDict& pictures);

}  // namespace verifier
