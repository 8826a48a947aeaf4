#!/usr/bin/env bash
# Sets up the machine, builds, and starts the station in the project folder.
#   tools/start.sh USERNAME
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: tools/start.sh USERNAME" >&2
  exit 2
fi
bash tools/setup.sh
bash tools/build.sh
export PATH="$PWD/build/bin:$PATH"
exec build/bin/arena "$1"
