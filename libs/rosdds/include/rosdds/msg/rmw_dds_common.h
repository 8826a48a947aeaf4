#pragma once

// rmw_dds_common messages: the structs of the field lists in rmw_dds_common_fields.h.

#include <rosdds/msg/field_types.h>
#include <rosdds/msg/rmw_dds_common_fields.h>

namespace rmw_dds_common {
namespace msg {

ROSDDS_MESSAGE(rmw_dds_common, Gid)
ROSDDS_MESSAGE(rmw_dds_common, NodeEntitiesInfo)
ROSDDS_MESSAGE(rmw_dds_common, ParticipantEntitiesInfo)

}  // namespace msg
}  // namespace rmw_dds_common
