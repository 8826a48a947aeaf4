#pragma once

// Library-wide state: init/shutdown and the guard conditions that wake running spins.

#include <dds/dds.h>

#include <string>

namespace rosdds {
namespace detail {

// Throws Error unless init() was called and shutdown() was not since.
void require_ok(const std::string& what);
// Throws Error unless init() was called at some time.
void require_initialized(const std::string& what);
// Guard conditions set by shutdown(); a spin registers its own while it runs.
void add_waker(dds_entity_t guard);
void remove_waker(dds_entity_t guard);

}  // namespace detail
}  // namespace rosdds
