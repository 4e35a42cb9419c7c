#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the benchmarks of the core's hot paths (Google Benchmark), with --viewer
# the timings of the viewer's open and navigator step, with --chart those of the chart, or
# with --follow those of following a growing log, or with --load-pause LOG the longest the
# window stops answering while it loads LOG, or with --overview LOG the overview of LOG against
# the batch decoder, with the window's longest pause and peak memory while it is read, or with
# --range-step LOG a step across the edge of the range shown, read ahead and read again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" bench >/dev/null
# The window's benches run offscreen; each option names its bench.
case "${1:-}" in
  --viewer | --follow | --load-pause | --overview | --range-step | --chart)
    bench="${1#--}"
    shift
    QT_QPA_PLATFORM=offscreen exec "$root/build-bench/bench/${bench//-/_}_bench" "$@"
    ;;
esac
exec "$root/build-bench/bench/core_bench" "$@"
