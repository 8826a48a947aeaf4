#pragma once

#include <string>

namespace maze {

// The built-in world template (resources/world_template.sdf), byte for byte.
const std::string& builtin_world_template();

}  // namespace maze
