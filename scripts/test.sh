#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what is missing, builds, and runs every test: once in a release build, once more
# under AddressSanitizer and UndefinedBehaviorSanitizer (the presets release and asan), and
# the tests of what runs on several threads under ThreadSanitizer (tsan, which builds only
# what those tests need). Compiler warnings fail all three builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cd "$root"
jobs="$(nproc)"
for preset in release asan tsan; do
  bash scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
