#pragma once

// The DDS domain that a node's participant joins.

#include <memory>

namespace rosdds {
namespace detail {

// With ROS_LOCALHOST_ONLY=1, as in ROS 2: a domain on the loopback interface, found by
// multicast forced on it, with a CYCLONEDDS_URI that the user set laid over it, so that its
// settings win. Shared by the nodes on that domain and deleted with the last of them.
// Otherwise, and when CYCLONEDDS_URI selects network interfaces itself, null: the participant
// makes Cyclone's own domain from CYCLONEDDS_URI.
// A domain whose participant index ports are all taken is made again without one.
// `without_index`: made so at once, also from CYCLONEDDS_URI alone, for a participant that
// Cyclone's own domain could not start.
// Throws Error when the domain cannot start.
class Domain;
std::shared_ptr<Domain> acquire_domain(int domain_id, bool without_index = false);

}  // namespace detail
}  // namespace rosdds
