// Reading a serialized Image in place: the layout is decoded, the pixels stay where they are.

#include "cdr_reader.h"

#include <rosdds/image.h>

#include <cstdint>
#include <string>

namespace rosdds {
namespace detail {

bool image_frame_from_cdr(const std::uint8_t* bytes, std::size_t size, ImageFrame& f,
                          std::string* problem) {
    CdrReader in;
    ImageFrame& m = f;
    std::uint32_t n = 0;
    const bool whole = in.open(bytes, size) &&
                       (true ROSDDS_FIELDS_sensor_msgs_ImageLayout(ROSDDS_READ_FIELD)) &&
                       in.enter("data") && in.count(n, 1) && in.bytes(f.data, n);
    if (whole)
        f.size = n;
    else if (problem)
        *problem = in.problem();
    return whole;
}

}  // namespace detail
}  // namespace rosdds
