#pragma once

// The DDS domain that a node's participant joins.

#include <memory>

namespace rosdds {
namespace detail {

// The domain made from our settings with a CYCLONEDDS_URI that the user set laid over them, so
// that its settings win: with ROS_LOCALHOST_ONLY=1, as in ROS 2, a domain on the loopback
// interface, found by multicast forced on it (unless CYCLONEDDS_URI selects network interfaces
// itself); in every setup, new participants answered up to 250 ms later. Shared by the nodes
// on that domain and deleted with the last of them. Null when a domain of that id that this
// process made otherwise already runs: the participant joins it.
// A domain whose participant index ports are all taken is made again without one.
// Throws Error when the domain cannot start.
class Domain;
std::shared_ptr<Domain> acquire_domain(int domain_id);

}  // namespace detail
}  // namespace rosdds
