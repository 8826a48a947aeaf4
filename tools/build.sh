#!/usr/bin/env bash
# Builds the project into ./build with the CMake presets: everything, or the targets given.
# build/ is configured (preset `default`) only when it is not configured yet; .ci/run
# configures it with the preset `ci` first.
#   tools/build.sh [--no-tests] [TARGET ...]
# --no-tests: a build/ configured here leaves the tests out (tools/start.sh builds only the
# station); without it, a build/ configured without the tests is configured again with them.
# The build runs on every core, or as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says when it
# is set and not empty (CMake reads it then, as for any build it runs without a job count).
# Empty counts as unset, as it does for cmake --build itself (and CTEST_PARALLEL_LEVEL for
# ctest, tools/test.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tests=ON
if [ "${1:-}" = --no-tests ]; then
  tests=OFF
  shift
fi
# Configured: a cache and the build files (a configure that failed leaves the cache alone).
if [ ! -f build/CMakeCache.txt ] || { [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; }; then
  cmake --preset default -DBUILD_TESTING="$tests"
elif [ "$tests" = ON ] && grep -qx 'BUILD_TESTING:BOOL=OFF' build/CMakeCache.txt; then
  cmake -S . -B build -DBUILD_TESTING=ON
fi
jobs=()
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || jobs=(--parallel "$(nproc)")
if [ $# -gt 0 ]; then
  cmake --build --preset default "${jobs[@]}" --target "$@"
else
  cmake --build --preset default "${jobs[@]}"
fi
