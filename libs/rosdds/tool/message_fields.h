#pragma once

// The fields of every message type, in their order, for the command line's printer and
// value reader: visit_fields(msg, v) calls v(name, field) for each field.

#include <rosdds/messages.h>

namespace rosdds_topic {

#define ROSDDS_VISIT_FIELD(name, type, init) v(#name, m.name);
#define ROSDDS_DEFINE_VISIT(PKG, NAME)                   \
    template <class V>                                   \
    void visit_fields(PKG::msg::NAME& m, V& v) {         \
        ROSDDS_FIELDS_##PKG##_##NAME(ROSDDS_VISIT_FIELD) \
    }
ROSDDS_MESSAGES(ROSDDS_DEFINE_VISIT)
#undef ROSDDS_DEFINE_VISIT
#undef ROSDDS_VISIT_FIELD

}  // namespace rosdds_topic
