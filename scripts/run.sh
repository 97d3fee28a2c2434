#!/usr/bin/env bash
# Installs what building and running need when it is missing, builds the
# programs (the tests too when Google Test is there: scripts/test.sh
# installs it), makes the demo folder from the sample letters when it is
# absent, and starts the desktop program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
tests=OFF
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed' && tests=ON
ORV_BUILD_TESTS=${ORV_BUILD_TESTS:-$tests} scripts/build.sh
build=${ORV_BUILD_DIR:-build}
demo=demo/LETTERS.ORV
if [ ! -e "$demo" ]; then
  mkdir -p demo
  "$build/bin/orvtool" new "$demo"
  for f in samples/letters/*; do
    "$build/bin/orvtool" add "$demo" "$f" >/dev/null
  done
fi
exec "$build/bin/orv" "$demo"
