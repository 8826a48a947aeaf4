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
# A build/ that CMake configured for another folder (a copy of the project made with its
# build/, or a project folder moved) would build, and configure again, that folder: it is made
# anew. The stand-in evaluation server's data (tools/start.sh) stays; a build/ that is a link
# is replaced by a folder, so the other folder's build is never touched.
cached() { sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt | head -n 1; }
same_folder() { [ -n "$1" ] && [ "$(cd "$1" 2>/dev/null && pwd -P)" = "$(cd "$2" && pwd -P)" ]; }
if [ -f build/CMakeCache.txt ]; then
  source_dir=$(cached CMAKE_HOME_DIRECTORY)
  name=$(cached CMAKE_PROJECT_NAME)
  [ -n "$source_dir" ] || [ -z "$name" ] || source_dir=$(cached "${name}_SOURCE_DIR")
  cache_dir=$(cached CMAKE_CACHEFILE_DIR)
  if { [ -n "$source_dir" ] && ! same_folder "$source_dir" .; } ||
    { [ -n "$cache_dir" ] && ! same_folder "$cache_dir" build; }; then
    echo "build.sh: build/ was configured for ${source_dir:-another folder}, not for $(pwd -P): it is made anew"
    if [ -L build ]; then
      rm build
    else
      find build -mindepth 1 -maxdepth 1 ! -name evaldata ! -name evalserver.log -exec rm -rf {} +
    fi
  fi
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
