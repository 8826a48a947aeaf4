#pragma once

// QoS of rclcpp's default profile, for readers and writers alike.

#include <dds/dds.h>

#include <cstddef>

namespace rosdds {
namespace detail {

class Qos {
public:
    explicit Qos(std::size_t depth) : qos_(dds_create_qos()) {
        dds_qset_reliability(qos_, DDS_RELIABILITY_RELIABLE, DDS_INFINITY);
        dds_qset_durability(qos_, DDS_DURABILITY_VOLATILE);
        dds_qset_history(qos_, DDS_HISTORY_KEEP_LAST, static_cast<int32_t>(depth));
        // ROS 2 Humble speaks plain CDR only.
        dds_data_representation_id_t xcdr1 = DDS_DATA_REPRESENTATION_XCDR1;
        dds_qset_data_representation(qos_, 1, &xcdr1);
    }
    ~Qos() { dds_delete_qos(qos_); }
    Qos(const Qos&) = delete;
    Qos& operator=(const Qos&) = delete;

    const dds_qos_t* get() const { return qos_; }

private:
    dds_qos_t* qos_;
};

}  // namespace detail
}  // namespace rosdds
