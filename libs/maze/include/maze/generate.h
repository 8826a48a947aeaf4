#pragma once

// World generator for the station (library `generate`): turns a maze grid into a simulator
// world file built on the world template (the operations: maze/module_core.h).

#include <optional>
#include <string>

#include "maze/module_core.h"

namespace generate {

class Generate : public maze::GenerateCore {
public:
    // Parses the built-in world template, or the template file `file` (UTF-8 text) when
    // given. Throws std::runtime_error when the file cannot be read or the text is not
    // well-formed XML with an <sdf> root and a <mymark> element (messages name file and line).
    explicit Generate(const std::optional<std::string>& file = std::nullopt);
};

}  // namespace generate
