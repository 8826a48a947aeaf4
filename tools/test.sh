#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GUI tests under a virtual display).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/setup.sh station tests
bash tools/build.sh
cd build
xvfb-run -a -s "-screen 0 2560x1440x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
