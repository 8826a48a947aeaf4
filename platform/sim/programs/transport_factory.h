#pragma once

#include "transport.h"

#include <memory>

namespace sim {

// The transport gzserver publishes through (ROS 2 topics when built with them).
std::unique_ptr<Transport> make_transport();

}  // namespace sim
