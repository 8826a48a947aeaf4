#!/bin/bash
# Camera frames from a Fast DDS writer to our subscription, 50 tries of 20 frames of 1000x1000
# at 20 Hz by default, on the loopback with a domain of its own. Options go to the program
# (--tries N --frames N --rate HZ --size WxH --after-match-ms MS --message --peer-first MS);
# set ROS_LOCALHOST_ONLY=1 for the loopback-only form of both sides, or OWN_INTERFACE=1 for
# both sides' defaults on the machine's own network interface (no CYCLONEDDS_URI).
#   cmake --build build --target stress_fastdds_frames && tests/rosdds/stress_fastdds_frames.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}
export ARENA_BIN_DIR=$build_dir/bin
if [ "${OWN_INTERFACE:-}" = 1 ]; then
  unset ROS_LOCALHOST_ONLY FASTRTPS_DEFAULT_PROFILES_FILE
  [ -n "${CYCLONEDDS_URI:-}" ] || unset CYCLONEDDS_URI
else
  export CYCLONEDDS_URI=${CYCLONEDDS_URI:-file://$source_dir/platform/cyclonedds-loopback.xml}
  export FASTRTPS_DEFAULT_PROFILES_FILE=$source_dir/tests/rosdds/fastdds_peer/fastdds-loopback-peers.xml
fi
exec "$ARENA_BIN_DIR/dds_domain_run" "$ARENA_BIN_DIR/stress_fastdds_frames" "$@"
