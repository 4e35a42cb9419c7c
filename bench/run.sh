#!/usr/bin/env bash
# Builds and runs the Google Benchmark suite of the core's hot paths.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
BUILD_DIR="$root/build-bench" bash "$root/scripts/build.sh" -DORMIS_BENCH=ON -DORMIS_VIEWER=OFF -DORMIS_TESTS=OFF >/dev/null
"$root/build-bench/bench/core_bench" "$@"
