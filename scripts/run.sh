#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo folder from the sample
# letters when it is absent, and starts the desktop program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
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
