#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# compare-outputs.sh OLD_BUILD NEW_BUILD: every file the batch decoder and the viewer write,
# from two build folders, compared byte for byte, for a change that must not alter any of
# them. The sample, a damaged capture and a comma capture, in every format, on one core and
# two, with the problem report, limits and a record report; the viewer's report and CSV of
# each log (the comma log under a comma locale made in the check's own folder).
# Exit status 0 when all files agree; the folder with both sets is kept for a look.
set -u
[ $# -eq 2 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
# Absolute, since the viewer runs from a folder of its own.
old=$(cd "$1" 2>/dev/null && pwd) || { echo "$0: no build folder $1" >&2; exit 2; }
new=$(cd "$2" 2>/dev/null && pwd) || { echo "$0: no build folder $2" >&2; exit 2; }
for b in "$old" "$new"; do
  [ -x "$b/cli/ormis-decode" ] && [ -x "$b/ui/ormis-viewer" ] ||
    { echo "$0: $b holds no ormis-decode and ormis-viewer" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-outputs.XXXX")
gen="$new/tools/ormis-loggen"
mkdir -p "$work/in"
cp "$root/samples/pass1.txt" "$root/samples/pass1.limits" "$work/in/"
"$gen" --frames 1000 --malformed 1000 -o "$work/in/damaged.txt"
"$gen" --frames 1000 --malformed 300 --noise 2 --decimal-separator , --line-ends mixed -o "$work/in/comma.txt"
mkdir -p "$work/locale"; localedef -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" >/dev/null 2>&1
fail=0 checked=0
run() {  # run BUILD TAG
  local b=$1 tag=$2
  local d="$work/$tag"
  mkdir -p "$d"
  for log in pass1 damaged comma; do
    local sep=.; [ $log = comma ] && sep=,
    for fmt in classic csv tsv jsonl; do
      for j in 1 2; do
        "$b/cli/ormis-decode" -q --decimal-separator $sep --format $fmt -j $j \
          -o "$d/$log.$fmt.j$j.out" --problems "$d/$log.$fmt.j$j.problems" \
          --limits "$work/in/pass1.limits" --report 5 --report-output "$d/$log.$fmt.j$j.info" \
          "$work/in/$log.txt" 2>"$d/$log.$fmt.j$j.err"
        echo "status $?" >>"$d/$log.$fmt.j$j.err"
      done
    done
    # The viewer's own files, beside a copy of the log.
    mkdir -p "$d/viewer-$log"
    cp "$work/in/$log.txt" "$d/viewer-$log/"
    ( cd "$d/viewer-$log" && LOCPATH="$work/locale" LC_ALL=$([ $sep = , ] && echo de_DE.UTF-8 || echo C.UTF-8) \
      QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$d/viewer-$log/.cfg" \
      timeout 8 "$b/ui/ormis-viewer" --record 7 --channel 3 "$log.txt" >/dev/null 2>&1 )
    rm -rf "$d/viewer-$log/.cfg" "$d/viewer-$log/$log.txt"
  done
}
run "$old" old
run "$new" new
for f in $(cd "$work/old" && find . -type f | sort); do
  checked=$((checked + 1))
  if ! cmp -s "$work/old/$f" "$work/new/$f"; then echo "DIFFERS: $f"; fail=1; fi
done
[ "$(cd "$work/old" && find . -type f | sort)" = "$(cd "$work/new" && find . -type f | sort)" ] || { echo "file lists differ"; fail=1; }
echo "$checked files compared in $work; viewer files: $(cd "$work/new" && find . -path '*viewer-*' -type f | tr '\n' ' ')"
exit $fail
