# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end scripts of ormis-decode: a scratch folder to work in and the
# check/run helpers, so every script counts and reports its checks the same way.
decode="${ORMIS_DECODE:?}"
gen="${ORMIS_LOGGEN:?}"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0

check() {  # check NAME COMMAND...: the command must succeed
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}
# run EXPECTED_EXIT ARGS...: runs the decoder, keeps stdout/stderr in out.txt/err.txt
run_env=""
run() {
  local want="$1"
  shift
  # shellcheck disable=SC2086
  env $run_env "$decode" "$@" >out.txt 2>err.txt
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "exit $got, wanted $want: ormis-decode $*" >&2
    cat err.txt >&2
    return 1
  fi
}
# run_fails ARGS...: the decoder must fail (exit 1 or 2), with stdout/stderr kept as by run
run_fails() {
  # shellcheck disable=SC2086
  env $run_env "$decode" "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq 1 ] || [ "$got" -eq 2 ] || { echo "exit $got, wanted a failure: ormis-decode $*" >&2; return 1; }
}
says() { grep -qF -- "$1" err.txt || { echo "stderr lacks '$1':" >&2; cat err.txt >&2; return 1; }; }
lacks() { ! grep -qF -- "$1" err.txt || { echo "stderr has '$1':" >&2; cat err.txt >&2; return 1; }; }
