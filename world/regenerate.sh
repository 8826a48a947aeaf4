#!/usr/bin/env bash
# Regenerates world/LEVEL.world for every level of world/levels.txt from its maze file.
#   world/regenerate.sh [WORLDBUILD]   (default: build/bin/worldbuild; run from anywhere)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
worldbuild="${1:-$root/build/bin/worldbuild}"
if [ ! -x "$worldbuild" ]; then
  echo "regenerate.sh: $worldbuild not found; build the project first (tools/build.sh)" >&2
  exit 1
fi
cd "$root"
while read -r level maze; do
  case "$level" in ''|'#'*) continue ;; esac
  "$worldbuild" --world "$maze" "world/$level.world"
done < world/levels.txt
