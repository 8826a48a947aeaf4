#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the station need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libopencv-dev libpugixml-dev
  cyclonedds-dev cyclonedds-tools
  libcpp-httplib-dev libssl-dev libcurl4-openssl-dev curl openssl
  libgtest-dev libyaml-cpp-dev
  xvfb xauth x11-utils fontconfig fonts-noto-cjk fonts-dejavu-core fonts-inconsolata
  python3 procps psmisc
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The cell log names a monospace family that Debian lacks; map it to an installed one.
fontconf_dir="${XDG_CONFIG_HOME:-$HOME/.config}/fontconfig/conf.d"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -f "$here/fonts.conf" ]; then
  mkdir -p "$fontconf_dir"
  cp "$here/fonts.conf" "$fontconf_dir/60-arena-fonts.conf"
  fc-cache -f >/dev/null 2>&1 || true
fi
