#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/, or
# $ORV_FUZZ_DIR) and runs each for SECONDS (default 60) on its corpus,
# which starts from the seeds that fuzz/make_seeds.sh writes and grows
# between runs. Inputs that crash a target go to <build>/findings/.
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#        scripts/fuzz.sh --list      (every target, one a line)
set -euo pipefail
cd "$(dirname "$0")/.."
every=(fuzz_folder fuzz_intake fuzz_viewer fuzz_search fuzz_listing fuzz_reader fuzz_reader_input
  fuzz_image fuzz_hostile fuzz_salvage fuzz_query fuzz_profile fuzz_add fuzz_catalogue fuzz_imap)
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${every[@]}"
  exit 0
fi
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${every[@]}")
build=${ORV_FUZZ_DIR:-build-fuzz}
jobs=${ORV_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON \
  -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}" > "$build/build.log" 2>&1 || { tail -n 80 "$build/build.log"; exit 1; }

# The seeds' folders are made by the ordinary orvtool.
orvtool=${ORV_BUILD_DIR:-build}/bin/orvtool
[ -x "$orvtool" ] || scripts/build.sh --target orvtool > /dev/null
rm -rf "$build/seeds"
fuzz/make_seeds.sh "$build/seeds" "$orvtool"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  echo "== $t: ${seconds} s"
  if ! "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
      "$build/corpus/$t" "$build/seeds/$t" > "$build/$t.log" 2>&1; then
    echo "!! $t found a failure:"
    tail -n 60 "$build/$t.log"
    status=1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" || true
done
exit $status
