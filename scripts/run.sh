#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what is missing for the programs alone, builds the viewer and the batch decoder (not
# the tests: scripts/test.sh does), and opens the viewer on the bundled sample capture.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" --programs
bash "$root/scripts/build.sh" programs
log="${1:-$root/samples/pass1.txt}"
if [ -x "$root/build-programs/ui/ormis-viewer" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build-programs/ui/ormis-viewer" "$log"
fi
if [ -x "$root/build-programs/ui/ormis-viewer" ]; then
  echo "No display here: decoding with the batch decoder instead (xvfb-run -a bash $0 shows the window off screen)."
fi
"$root/build-programs/cli/ormis-decode" --report 1 "$log"
