#pragma once

// QoS of rclcpp's default profile for topics, and that of the ROS 2 graph topic.

#include <dds/dds.h>

#include <cstddef>

namespace rosdds {
namespace detail {

class Qos {
public:
    enum class Kind {
        Topic,        // reliable, volatile, keep last `depth`
        GraphWriter,  // reliable, transient local, keep last 1: the participant's latest entry
        GraphReader,  // reliable, transient local, keep all: every participant's entry
    };

    explicit Qos(std::size_t depth, Kind kind = Kind::Topic) : qos_(dds_create_qos()) {
        dds_qset_reliability(qos_, DDS_RELIABILITY_RELIABLE, DDS_INFINITY);
        if (kind == Kind::Topic) {
            dds_qset_durability(qos_, DDS_DURABILITY_VOLATILE);
            dds_qset_history(qos_, DDS_HISTORY_KEEP_LAST, static_cast<int32_t>(depth));
        } else {
            dds_qset_durability(qos_, DDS_DURABILITY_TRANSIENT_LOCAL);
            if (kind == Kind::GraphWriter)
                dds_qset_history(qos_, DDS_HISTORY_KEEP_LAST, 1);
            else
                dds_qset_history(qos_, DDS_HISTORY_KEEP_ALL, DDS_LENGTH_UNLIMITED);
        }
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
