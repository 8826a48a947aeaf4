#pragma once

// The contest levels, in their order: the keys of the settings sections `maze` and `robot`,
// the items of the model-paths dialog, and the world files shipped under world/ (named
// LEVEL.world, listed in world/levels.txt and kept by .gitignore).

#include <array>

namespace settings {

inline constexpr std::array<const char*, 5> levels = {"primary", "junior", "senior", "college",
                                                      "university"};

}  // namespace settings
