// The fields of the rmw_dds_common messages, in the order and with the types of their ROS 2
// definitions. The C++ structs and the IDL of the wire types are both made from these lists
// (see field_types.h): X(name, type, initial value).
#ifndef ROSDDS_MSG_RMW_DDS_COMMON_FIELDS_H
#define ROSDDS_MSG_RMW_DDS_COMMON_FIELDS_H

// A DDS entity's GUID (16 bytes), zero-padded.
#define ROSDDS_FIELDS_rmw_dds_common_Gid(X) X(data, array(uint8, 24), )

#define ROSDDS_FIELDS_rmw_dds_common_NodeEntitiesInfo(X) \
    X(node_namespace, bounded_string(256), )             \
    X(node_name, bounded_string(256), )                  \
    X(reader_gid_seq, seq(msg(rmw_dds_common, Gid)), )   \
    X(writer_gid_seq, seq(msg(rmw_dds_common, Gid)), )

#define ROSDDS_FIELDS_rmw_dds_common_ParticipantEntitiesInfo(X) \
    X(gid, msg(rmw_dds_common, Gid), )                          \
    X(node_entities_info_seq, seq(msg(rmw_dds_common, NodeEntitiesInfo)), )

#endif
