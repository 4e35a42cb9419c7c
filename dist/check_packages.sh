#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the .deb packages of a build as `cpack -G DEB` does and holds them to what a
# distribution asks: lintian without an error or a warning, a copyright file and a changelog
# in each, hardened binaries without a .comment section, a batch decoder that pulls in no
# Qt, and no reserved example domain anywhere. Skipped (77) without lintian.
# Usage: check_packages.sh CPACK CPACK_CONFIG SCRATCH_DIR
set -u
cpack=$1
config=$2
scratch=$3
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (Debian package lintian): the packages are not checked"
  exit 77
fi
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch"
# A build configured without a contact names whoever runs cpack; this check stands in.
if [ -z "${DEBEMAIL:-}" ]; then
  export DEBFULLNAME="Package Check" DEBEMAIL="package-check@ormis4.test"
fi
if ! "$cpack" -G DEB --config "$config" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
shopt -s nullglob
debs=("$scratch"/*.deb)
names=()
for deb in "${debs[@]}"; do
  names+=("$(dpkg-deb -f "$deb" Package)")
done
echo "packages: ${names[*]}"
[[ " ${names[*]} " == *" ormis-decode "* ]] || fail "no ormis-decode package"

if ! lintian --fail-on error,warning --no-tag-display-limit "${debs[@]}"; then
  fail "lintian reports errors or warnings"
fi

for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  tree="$scratch/tree-$name"
  dpkg-deb -x "$deb" "$tree"
  for doc in copyright changelog.gz; do
    [ -f "$tree/usr/share/doc/$name/$doc" ] || fail "$name ships no /usr/share/doc/$name/$doc"
  done
  if grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$tree/usr/share/doc/$name/copyright" 2>/dev/null; then :; else
    fail "$name: the copyright file is not machine-readable"
  fi
  version=$(dpkg-deb -f "$deb" Version)
  newest=$(zcat "$tree/usr/share/doc/$name/changelog.gz" 2>/dev/null | head -n 1)
  [[ $newest == *"($version)"* ]] || fail "$name $version: the changelog starts with '$newest'"

  for program in "$tree"/usr/bin/*; do
    sections=$(readelf -SW "$program")
    [[ $sections != *" .comment "* ]] || fail "$name: $(basename "$program") keeps .comment"
    readelf -dW "$program" | grep -qE 'FLAGS.*\bNOW\b|BIND_NOW' ||
      fail "$name: $(basename "$program") is not linked with -z now"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name: $(basename "$program") has no RELRO"
  done

  # The reserved example domains: text files and the package's fields.
  domains='[A-Za-z0-9.@-]*example\.(org|com|net)'
  found=$( {
    dpkg-deb -I "$deb"
    grep -rIhoE "$domains" "$tree"
    find "$tree" -name '*.gz' -exec zcat {} +
  } | grep -oE "$domains" | sort -u)
  [ -z "$found" ] || fail "$name names a reserved example domain: $found"
done

# Each package's synopsis is its own, not one shared line in front of its description.
synopses=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Description | head -n 1; done)
[ "$(sort -u <<<"$synopses" | wc -l)" -eq ${#debs[@]} ] || fail "shared synopsis: $synopses"

decode=("$scratch"/ormis-decode_*.deb)
if [ ${#decode[@]} -eq 1 ]; then
  depends=$(dpkg-deb -f "${decode[0]}" Depends)
  echo "ormis-decode Depends: $depends"
  if grep -qiE 'qt|libgl|libx' <<<"$depends"; then fail "ormis-decode depends on $depends"; fi
  grep -q 'libc6' <<<"$depends" || fail "ormis-decode's Depends name no libc6: $depends"
fi

python=("$scratch"/python3-ormis_*.deb)
if [ ${#python[@]} -eq 1 ]; then
  depends=$(dpkg-deb -f "${python[0]}" Depends)
  for needed in python3 python3-numpy python3-pandas; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "python3-ormis does not depend on $needed"
  done
  dpkg-deb -c "${python[0]}" | grep -q ' \./usr/lib/python3/dist-packages/ormis/__init__\.py$' ||
    fail "python3-ormis has no ormis package in /usr/lib/python3/dist-packages"
fi

if ((failures > 0)); then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "packages: lintian clean, each with copyright and changelog, decoder without Qt"
