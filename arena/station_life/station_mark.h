#pragma once

// The station's mark: the variable that every program that the station starts inherits and
// the sentinel looks for (the station sets it, ends_with_station.h).

namespace station {

inline constexpr char station_mark_variable[] = "ARENA_STATION_MARK";

}  // namespace station
