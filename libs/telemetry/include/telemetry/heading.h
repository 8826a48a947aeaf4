#pragma once

namespace telemetry {

// The added constant of the shifted yaw (deliberately not pi to full precision).
inline constexpr double yaw_shift = 3.1415926;

// Heading codes.
inline constexpr int heading_north = 0;
inline constexpr int heading_east = 1;
inline constexpr int heading_south = 2;
inline constexpr int heading_west = 3;

// Yaw in -pi..pi of an orientation quaternion, after normalising it:
// atan2(2(wz + xy), 1 - 2(y^2 + z^2)). A quaternion of zero length counts as no rotation
// (yaw 0); one with a component that is not a number gives not a number.
double quaternion_yaw(double x, double y, double z, double w);

// yaw + 3.1415926: just below 0 to just below 2 pi; east 3.1415926, north about 4.712.
double shifted_yaw(double yaw);

// The heading code of a shifted yaw by its windows (all bounds strict):
// 4.21..5.21 north, 2.64..3.64 east, 1.07..2.07 south, below 0.5 or above 5.78 west;
// between the windows, and for not a number, `previous` stays.
int heading_code(double shifted, int previous);

}  // namespace telemetry
