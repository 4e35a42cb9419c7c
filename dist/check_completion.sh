#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the bash completion as bash does on Tab: COMP_WORDS and COMP_CWORD set, the
# function that `complete -p` names called, COMPREPLY compared with what should be offered.
# Usage: check_completion.sh COMPLETION_FILE ORMIS_DECODE ORMIS_VIEWER|-
set -u
completion=$1
decode=$2
viewer=$3
export QT_QPA_PLATFORM=offscreen
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir outputs
touch 'pass one.txt' pass2.log pass2.limits

# shellcheck source=/dev/null
source "$completion"
for program in ormis-decode ormis-viewer; do
  registered=$(complete -p "$program" 2>&1)
  [[ $registered == "complete -F _ormis_complete $program" ]] ||
    fail "complete -p $program: $registered"
done
function=$(complete -p ormis-decode | sed -n 's/.* -F \([^ ]*\) .*/\1/p')

# Prints the offered words, sorted, one line, for the command line given as words (the
# last one the word under the cursor).
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}

expect() {
  local want=$1
  shift
  local got
  got=$(offered "$@")
  [[ $got == "$want" ]] || fail "[${*:2}] offered '$got', not '$want'"
}

# Each option --help lists is offered, and nothing else.
help_names() {
  "$1" --help | grep -oE '^ +-[-A-Za-z0-9]+(, +--?[-A-Za-z0-9]+)*' | tr ',' '\n' | tr -d ' ' |
    LC_ALL=C sort | paste -sd '|'
}
expect "$(help_names "$decode")" "$decode" -
[[ $(help_names "$decode") == *--format*--output* ]] || fail "no options read from ormis-decode --help"

# A table: the words before the cursor, the word under it, what is offered.
expect '--format' "$decode" --for
expect 'classic|csv|jsonl|tsv' "$decode" --format ''
expect 'tsv' "$decode" -j 2 --format t
expect 'jsonl' "$decode" --format = j
expect 'classic|csv|jsonl|tsv' "$decode" --format =
expect ',|.' "$decode" --decimal-separator ''
expect 'always|auto|never' "$decode" --progress ''
expect 'pass one.txt|pass2.limits|pass2.log' "$decode" -o pass
expect 'pass2.limits|pass2.log' "$decode" --limits pass2
expect 'pass one.txt' "$decode" --format csv 'pass '
expect 'outputs|pass one.txt|pass2.limits|pass2.log' "$decode" ''
expect '' "$decode" --max-records ''
expect '' "$decode" -j ''
expect '' "$decode" -- --for

if [[ $viewer != - ]]; then
  expect "$(help_names "$viewer")" "$viewer" -
  expect '--channel' "$viewer" --ch
  expect '' "$viewer" --record ''
  expect 'pass one.txt|pass2.limits|pass2.log' "$viewer" --record 3 pass
fi

# The option list follows --help: an option a program gains is offered at once, and a
# folder's placeholder offers folders alone.
cat >grown <<'EOF'
#!/bin/sh
echo "Usage: grown [OPTIONS] LOG..."
echo "  -O, --output-dir DIR       where the outputs go"
echo "  -q, --quiet                no summary"
echo "      --progress[=WHEN]      auto, always or never"
EOF
chmod +x grown
expect '--output-dir|--progress|--quiet|-O|-q' ./grown -
expect 'outputs' ./grown --output-dir ''
expect 'outputs' ./grown -O o
expect 'always|auto|never' ./grown --progress = ''

if ((failures > 0)); then
  echo "$failures completion case(s) failed" >&2
  exit 1
fi
echo "completion: all cases offered what they should"
