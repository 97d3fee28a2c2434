#!/usr/bin/env bash
# CI after the test suite: builds the Debian package, installs it as a user
# would (apt-get install ./orvane_*.deb), runs the installed programs, holds
# the package and its files to Debian's and the desktop's validators, and
# purges it again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
build=${ORV_BUILD_DIR:-build}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

echo "== package"
rm -f "$build"/orvane_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { tail -n 40 "$build/cpack.log"; exit 1; }
debs=("$build"/orvane_*.deb)
deb=$(realpath "${debs[0]}")
echo "$deb"

echo "== lintian"
lintian --fail-on error "$deb"

echo "== install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" > "$build/apt-install.log" 2>&1 ||
  { tail -n 40 "$build/apt-install.log"; exit 1; }
purge() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q orvane > /dev/null 2>&1 || true; }
trap purge EXIT

echo "== the installed programs"
/usr/bin/orvtool --version
QT_QPA_PLATFORM=offscreen timeout 60 /usr/bin/orv --version
work=$(mktemp -d)
trap 'purge; rm -rf "$work"' EXIT
/usr/bin/orvtool new "$work/LETTERS.ORV"
printf 'Dear Bob,\nthe rent for March.\n' > "$work/RENT.TXT"
/usr/bin/orvtool add "$work/LETTERS.ORV" "$work/RENT.TXT" --date 3/15/26 | grep -qx 'added 1'
/usr/bin/orvtool list "$work/LETTERS.ORV" | grep -q 'RENT    TXT'
/usr/bin/orvtool check "$work/LETTERS.ORV" | grep -qx ok

echo "== the desktop knows the folder file type and opens it with orv"
grep -qx 'application/x-orvane-folder' /usr/share/mime/types
grep -q '^application/x-orvane-folder=.*org.orvane.Orvane.desktop' /usr/share/applications/mimeinfo.cache

echo "== validators"
desktop-file-validate /usr/share/applications/org.orvane.Orvane.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.orvane.Orvane.metainfo.xml
for page in orv orvtool; do
  warnings=$(MANWIDTH=80 man --warnings "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || { echo "man $page: $warnings"; exit 1; }
done

echo "== purge"
purge
[ ! -e /usr/bin/orvtool ] && [ ! -e /usr/share/orvane ] || { echo "purge left files behind"; exit 1; }
echo "package ok"
