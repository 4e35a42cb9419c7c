#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb packages, then installs them as a Debian user would and runs both programs
# and the Python module: the batch decoder's package must pull in no Qt, the viewer must start
# without a display, Debian's python3 must decode with the installed module.
# Meant for a fresh system (it installs into /usr and removes again), e.g. from the project
# root: ../shared/tools/fresh-debian 'bash scripts/check-packages.sh'
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# What the system holds before the build's own packages come in: installing the decoder
# is worked out against this state.
before=$(mktemp)
trap 'rm -f "$before"' EXIT
cp /var/lib/dpkg/status "$before"

bash scripts/install-deps.sh
build=build-packages
BUILD_DIR=$build bash scripts/build.sh release -DORMIS_TESTS=OFF
if [ -z "${DEBEMAIL:-}" ]; then
  export DEBFULLNAME="Package Check" DEBEMAIL="package-check@ormis4.test"
fi
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
decode_deb=$(ls "$build"/ormis-decode_*.deb)
viewer_deb=$(ls "$build"/ormis-viewer_*.deb)
python_deb=$(ls "$build"/python3-ormis_*.deb)
echo "== packages: $decode_deb $viewer_deb $python_deb"

echo "== what ormis-decode pulls in, on the system as it was before the build"
pulled=$(apt-get install -s -o Dir::State::status="$before" "./$decode_deb" | sed -n 's/^Inst \([^ ]*\).*/\1/p')
echo "$pulled"
if grep -iE 'qt|libx|libgl|fontconfig|libicu' <<<"$pulled"; then
  echo "FAIL: ormis-decode pulls in desktop libraries" >&2
  exit 1
fi
depends=$(dpkg-deb -f "$decode_deb" Depends)
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $(sed 's/([^)]*)//g; s/,/ /g; s/|/ /g' <<<"$depends") |
  grep -v '^ ' | sort -u)
if grep -i 'qt' <<<"$closure"; then
  echo "FAIL: ormis-decode's dependencies reach Qt: $depends" >&2
  exit 1
fi

echo "== install, run, purge"
$sudo apt-get install -y -q "./$decode_deb" "./$viewer_deb" "./$python_deb" >/dev/null
ormis-decode --version
ormis-decode --format csv samples/pass1.txt -o - >/tmp/pass1.csv
[ "$(wc -l </tmp/pass1.csv)" -gt 1 ] || { echo "FAIL: ormis-decode wrote no rows" >&2; exit 1; }
bash -c 'source /usr/share/bash-completion/completions/ormis-decode && complete -p ormis-decode'
QT_QPA_PLATFORM=offscreen ormis-viewer --version
QT_QPA_PLATFORM=offscreen ormis-viewer --help >/dev/null
# The window itself, off screen: still running after two seconds means it came up.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 ormis-viewer samples/pass1.txt || status=$?
[ "$status" -eq 124 ] || { echo "FAIL: ormis-viewer ended with $status" >&2; exit 1; }
# From outside the tree, so that only the installed module can be imported.
(cd / && /usr/bin/python3 -c "import sys, ormis; df = ormis.read_log(sys.argv[1]); assert len(df) > 0, 'no rows'; print(len(df), 'rows from the installed module')" "$root/samples/pass1.txt")
for f in /usr/share/doc/ormis-decode/copyright /usr/share/doc/ormis-viewer/changelog.gz \
  /usr/share/man/man1/ormis-decode.1.gz /usr/share/applications/ormis-viewer.desktop; do
  [ -f "$f" ] || { echo "FAIL: $f not installed" >&2; exit 1; }
done
$sudo apt-get purge -y -q ormis-decode ormis-viewer python3-ormis >/dev/null
for f in /usr/bin/ormis-decode /usr/bin/ormis-viewer /usr/share/doc/ormis-decode \
  /usr/share/doc/python3-ormis /usr/lib/python3/dist-packages/ormis; do
  if [ -e "$f" ]; then
    echo "FAIL: $f is left after the purge" >&2
    exit 1
  fi
done
echo "== the packages install, run and purge cleanly"
