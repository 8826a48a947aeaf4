/*
 * Turns an orientation quaternion into a yaw angle and sorts a shifted yaw into one of four
 * heading codes.
 */
#include "telemetry/heading.h"

#include <cmath>

namespace telemetry {

double quaternion_yaw(double x, double y, double z, double w) {
    const double norm = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero quaternion gives yaw 0 instead of dividing by zero.
    if (norm == 0.0) return 0.0;
    x /= norm;
    y /= norm;
    z /= norm;
    w /= norm;
    return std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
}

double shifted_yaw(double yaw) { return yaw + yaw_shift; }

int heading_code(double shifted, int previous) {
    if (shifted > 4.21 && shifted < 5.21) return heading_north;
    if (shifted > 2.64 && shifted < 3.64) return heading_east;
    if (shifted > 1.07 && shifted < 2.07) return heading_south;
    if (shifted < 0.5 || shifted > 5.78) return heading_west;
    // In the gaps between the windows, and for NaN, the previous code is kept, so a yaw near a
    // window edge does not flip the heading.
    return previous;
}

}  // namespace telemetry
