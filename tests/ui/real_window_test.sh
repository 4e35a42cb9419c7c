#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The viewer as a user meets it: a real window on an X server of its own (Xvfb) under a window
# manager (openbox), driven by keys sent with xdotool. What it shows is read back from what it
# writes: the report of the record shown (each record of the capture has its own on-board
# Time, 10 s apart) and the window's title. Then the window's frame must lie on the screen at
# 1366 x 768, and on 1920 x 1080 at scales of 1.5 and 2; a followed log deleted and
# written again is read again.
# Needs ORMIS_VIEWER and ORMIS_LOGGEN; makes its own display, so no DISPLAY is needed.
set -euo pipefail

for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)"; exit 1; }
done
: "${ORMIS_VIEWER:?}" "${ORMIS_LOGGEN:?}"

work=$(mktemp -d)
pids=()
stop_all() {
  # Newest first: the viewer before its window manager before its server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/viewer.err" ] && sed 's/^/viewer: /' "$work/viewer.err" >&2
  exit 1
}

# Runs the command until it succeeds, for at most $1 seconds. The bounds are wide, for a
# sanitized build on a busy machine; a wait ends as soon as its condition holds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Starts an X server of WIDTHxHEIGHT on a free display it picks itself, and openbox on it.
start_display() {
  local fifo="$work/displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  local number
  read -r -t 60 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$number"
  # The window manager is up once it has named itself on the root window. One that died
  # at its start on a loaded machine is started once more, and its words shown if it fails.
  local tries
  for tries in 1 2; do
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 60 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' &&
      return 0
    sed 's/^/openbox: /' "$work/openbox.log" >&2
  done
  sed 's/^/Xvfb: /' "$work/xvfb.log" >&2
  fail "openbox did not start"
}

# Starts the viewer on the capture and waits for its window, whose id goes to $window.
start_viewer() {
  # Under AddressSanitizer, strict string checks stop the X keyboard library at start on a
  # strndup of a counted buffer with no end byte; that is its way, not a fault of ours.
  local asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
  (cd "$work" && exec env XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
    ASAN_OPTIONS="$asan" "$@" \
    "$ORMIS_VIEWER" "$work/capture.txt") 2>"$work/viewer.err" &
  pids+=($!)
  wait_for 60 bash -c 'xdotool search --name "capture.txt" >/dev/null 2>&1' ||
    fail "no window named after the capture"
  window=$(xdotool search --name "capture.txt" | head -1)
  wait_for 60 shown_time_is 0 || fail "record 1 was not shown"
}

shown_time() {
  tr -d '\r' <"$work/capture.info" 2>/dev/null | awk -F'[: ]+' '/^Time /{print $2; exit}'
}
shown_time_is() {
  [ "$(shown_time)" = "$1" ]
}
# Record n of the capture carries the on-board Time 10 (n - 1).
expect_record() {
  local time=$((10 * ($1 - 1)))
  wait_for 60 shown_time_is "$time" ||
    fail "$2: expected record $1 (Time $time), the report shows Time $(shown_time)"
}

press() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$@"
}

# The frame, title bar included, lies within the screen.
frame_on_screen() {
  local screen_w screen_h x y w h left right top bottom
  read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
  read -r x y w h < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
         END{print x, y, w, h}')
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    sed 's/.*= //; s/,//g')
  [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] &&
    [ $((x + w + right)) -le "$screen_w" ] && [ $((y + h + bottom)) -le "$screen_h" ]
}

"$ORMIS_LOGGEN" --frames 3000 --interval 10 -o "$work/capture.txt"

# The keys and Go to record, at 1366 x 768.
start_display 1366x768
start_viewer
title=$(xdotool getwindowname "$window")
[ "$title" = "capture.txt — ORMIS-4 (VANTRE) Telemetry Decoder" ] || fail "title: $title"

press Right
expect_record 2 "Right"
press End
expect_record 1000 "End, the last of the first range"
# Across the range's edge: a page on, in the next range.
press Next
expect_record 1099 "PageDown across the range's edge"
press Home
expect_record 1001 "Home, the first of the range shown"
press Left
expect_record 1000 "Left back across the edge"
press ctrl+g
wait_for 60 bash -c 'xdotool search --name "^Go to record$" >/dev/null 2>&1' ||
  fail "Ctrl+G opened no Go to record window"
xdotool type --delay 20 2500
xdotool key Return
expect_record 2500 "Go to record 2500"
title=$(xdotool getwindowname "$window")
[ "$title" = "capture.txt — ORMIS-4 (VANTRE) Telemetry Decoder" ] || fail "title after: $title"
wait_for 60 frame_on_screen || fail "the window is not on the 1366 x 768 screen"
# The navigator's row is on screen without scrolling: its right arrow, at the client's
# bottom right corner, steps a record on.
read -r x y w h < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
       END{print x, y, w, h}')
xdotool mousemove $((x + w - 12)) $((y + h - 12)) click 1
expect_record 2501 "a click on the navigator's right arrow"
stop_all

# A followed log deleted and written again a moment later, then appended to: no box asks
# anything, and the new file's frames are read and followed.
start_display 1366x768
start_viewer
rm "$work/capture.txt"
sleep 0.5
"$ORMIS_LOGGEN" --frames 20 --interval 7 -o "$work/capture.txt"
# End, once the new file is loaded, shows its record 20: Time 7 x 19.
end_shows() {
  press End
  shown_time_is "$1"
}
wait_for 60 end_shows 133 || fail "the log written again was not read: Time $(shown_time)"
if xdotool search --name "^Open$" >/dev/null 2>&1; then fail "a box was opened over the window"; fi
"$ORMIS_LOGGEN" --frames 5 --interval 7 --start 140 >>"$work/capture.txt"
# At the last record the view moves on with the newest.
wait_for 60 shown_time_is 168 || fail "the frames appended were not followed: Time $(shown_time)"
stop_all

# Where the scale leaves less room than the window was designed for.
for scale in 1.5 2; do
  start_display 1920x1080
  start_viewer QT_SCALE_FACTOR="$scale"
  wait_for 60 frame_on_screen || fail "the window is not on the 1920 x 1080 screen at $scale"
  stop_all
done
echo "the real window passed"
