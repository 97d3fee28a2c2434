#!/usr/bin/env bash
# Configures and builds the project into build/ (or $ORV_BUILD_DIR), as
# $ORV_BUILD_TYPE (RelWithDebInfo); ORV_WERROR=ON makes a warning an error,
# ORV_BUILD_TESTS=OFF leaves the tests out (they need Google Test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORV_BUILD_DIR:-build}
type=${ORV_BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DORV_WERROR="${ORV_WERROR:-OFF}" \
  -DORV_BUILD_TESTS="${ORV_BUILD_TESTS:-ON}" >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
