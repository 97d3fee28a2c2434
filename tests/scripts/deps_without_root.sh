#!/usr/bin/env bash
# scripts/deps.sh run by a user who is not root and has no working sudo,
# with a package missing: it names the command for root and stops with a
# failure, installing nothing. Needs root to become that user (exit 77:
# skipped otherwise).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exit 77
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/scripts/deps.sh" "$work/"
chmod 755 "$work" "$work/deps.sh"

missing=orvane-test-absent-package
status=0
runuser -u nobody -- "$work/deps.sh" "$missing" > "$work/out" 2> "$work/err" < /dev/null || status=$?
fail() { echo "FAIL: $*"; echo "--- stderr:"; cat "$work/err"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -qx "  apt-get update && apt-get install -y --no-install-recommends $missing" "$work/err" \
  || fail "the command for root is not given"
grep -q "As root, run:" "$work/err" || fail "it does not say to run it as root"
[ ! -s "$work/out" ] || fail "it printed to standard output: $(cat "$work/out")"
echo "ok: deps.sh without root names the command for root and stops"
