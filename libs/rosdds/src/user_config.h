#pragma once

// What a Cyclone DDS configuration (the text of CYCLONEDDS_URI) sets.

#include <string>

namespace rosdds {
namespace detail {

// Whether `uri` selects network interfaces on domain `domain_id`: a
// General/Interfaces/NetworkInterface or General/NetworkInterfaceAddress element in a Domain
// whose Id is "any", absent or the domain's. `uri` is read as Cyclone reads it: XML texts and
// file names (file:// optional) separated by commas, ${NAME} replaced from the environment,
// element names in any case, the outer CycloneDDS and Domain elements optional, "</>" closing
// any element. Throws Error when a file that it names cannot be read.
bool selects_interfaces(const std::string& uri, int domain_id);

}  // namespace detail
}  // namespace rosdds
