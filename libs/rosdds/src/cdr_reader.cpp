// The readers of every message type, field by field from the lists that the wire types are
// made from (rosdds/msg/*_fields.h).

#include "cdr_reader.h"

namespace rosdds {
namespace detail {

#define ROSDDS_DEFINE_READ(PKG, NAME)                                \
    bool read_field(CdrReader& in, PKG::msg::NAME& m) {              \
        return true ROSDDS_FIELDS_##PKG##_##NAME(ROSDDS_READ_FIELD); \
    }
ROSDDS_MESSAGES(ROSDDS_DEFINE_READ)

}  // namespace detail
}  // namespace rosdds
