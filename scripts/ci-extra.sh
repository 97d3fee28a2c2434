#!/usr/bin/env bash
# CI after the test suite: the whole suite again, built with AddressSanitizer
# and UndefinedBehaviorSanitizer (any finding fails its test), then each
# fuzz target for a share of a fixed budget ($ORV_FUZZ_TOTAL_SECONDS, by
# default 600 s in all), so that CI keeps its length as targets are added.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
jobs=$(nproc)

build=${ORV_ASAN_DIR:-build-asan}
echo "== test suite with ASan + UBSan"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j"$jobs" > "$build/build.log" 2>&1 || { tail -n 80 "$build/build.log"; exit 1; }
export QT_QPA_PLATFORM=offscreen
LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$jobs"

targets=$(scripts/fuzz.sh --list | wc -l)
seconds=$(( ${ORV_FUZZ_TOTAL_SECONDS:-600} / targets ))
[ "$seconds" -ge 5 ] || seconds=5
echo "== fuzzing, $seconds s for each of $targets targets"
scripts/fuzz.sh "$seconds"
