#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the viewer, the tests and the .deb need, when missing;
# with --programs, only those that building and running the viewer and the batch decoder need.
set -euo pipefail

programs=(
  build-essential cmake pkg-config dpkg-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-qpa-plugins fonts-dejavu-core
)
packages=(
  build-essential cmake pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-qpa-plugins
  xvfb xauth openbox xdotool x11-utils fonts-dejavu-core fonts-liberation2
  clang libclang-rt-14-dev python3 time locales
  dpkg-dev file desktop-file-utils appstream
  parallel rsync python3-pandas python3-numpy gnuplot-nox miller sqlite3 lintian
  python3-dev pybind11-dev python3-dask python3-distributed
)

if [ "${1:-}" = "--programs" ]; then packages=("${programs[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
