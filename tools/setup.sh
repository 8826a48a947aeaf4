#!/usr/bin/env bash
# Installs the Debian packages of the lists named (tools/packages-LIST.txt); without a name,
# those of every list: what the station needs to build and run, and what the tests add.
#   tools/setup.sh [station] [tests]
# All packages are checked in one query; when every one is installed, nothing else runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(station tests)
packages=()
for list in "${lists[@]}"; do
  file="$here/packages-$list.txt"
  if [ ! -f "$file" ]; then
    echo "tools/setup.sh: no package list \"$list\" ($file); the lists are: station, tests" >&2
    exit 2
  fi
  packages+=($(sed 's/#.*//' "$file"))
done

declare -A installed=()
while read -r name status; do
  [ "$status" != ii ] || installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "tools/setup.sh: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Earlier set-ups copied a font alias into the user's fontconfig folder, where it changed
# the font of every program; the station maps its fonts itself.
rm -f "${XDG_CONFIG_HOME:-$HOME/.config}/fontconfig/conf.d/60-arena-fonts.conf"
