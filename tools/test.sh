#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GUI tests under a virtual display).
# Tests run on every core, or as many at once as CTEST_PARALLEL_LEVEL says when it is set
# and not empty (ctest reads it then; empty counts as unset, as it does for ctest itself); the
# build follows CMAKE_BUILD_PARALLEL_LEVEL (tools/build.sh) by the same rule.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/setup.sh station tests
bash tools/build.sh
cd build
jobs=()
[ -n "${CTEST_PARALLEL_LEVEL:-}" ] || jobs=(--parallel "$(nproc)")
xvfb-run -a -s "-screen 0 2560x1440x24" ctest --output-on-failure "${jobs[@]}" "$@"
