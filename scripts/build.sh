#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds a CMake preset of CMakePresets.json (default: release) into its folder,
# or into $BUILD_DIR when that is set, with the extra CMake arguments given.
# Usage: build.sh [PRESET] [CMAKE ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset=release
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  preset="$1"
  shift
fi
cd "$root"
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --preset "$preset" -B "$BUILD_DIR" "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)"
else
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
fi
