#!/usr/bin/env bash
# Installs what is missing (what building and running need, and what the
# tests need), builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${ORV_BUILD_DIR:-build}" --output-on-failure --timeout 600 -j"$(nproc)"
