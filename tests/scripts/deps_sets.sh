#!/usr/bin/env bash
# scripts/deps.sh installs for building and running only what they need;
# --tests adds the test tools, and scripts/test.sh asks for them.
set -euo pipefail
source_dir=$1
deps=$source_dir/scripts/deps.sh
fail() { echo "FAIL: $*"; exit 1; }
run_set=$("$deps" --list)
test_set=$("$deps" --tests --list)
for p in build-essential cmake qt6-base-dev libgmime-3.0-dev libseccomp-dev; do
  grep -qx "$p" <<<"$run_set" || fail "$p is missing from what building needs"
  grep -qx "$p" <<<"$test_set" || fail "$p is missing from the test set"
done
for p in lintian notmuch clang libgtest-dev xvfb git at-spi2-core python3-pyatspi; do
  grep -qx "$p" <<<"$run_set" && fail "$p is installed for building and running"
  grep -qx "$p" <<<"$test_set" || fail "$p is missing from the test set"
done
grep -qx 'scripts/deps.sh --tests' "$source_dir/scripts/test.sh" || fail "test.sh does not ask for the test set"
grep -qx 'scripts/deps.sh' "$source_dir/scripts/run.sh" || fail "run.sh does not install what it needs"
echo "ok: building and running need $(wc -l <<<"$run_set") packages, the tests $(wc -l <<<"$test_set")"
