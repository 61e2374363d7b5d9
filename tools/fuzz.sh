#!/usr/bin/env bash
# Runs every libFuzzer harness of a clang build for a bounded time on its corpus and prints one
# line per harness: executions, corpus size, and where a crashing input was written.
# Usage: tools/fuzz.sh <build dir> [seconds per harness]
set -uo pipefail
build="$1"; seconds="${2:-30}"
out="$build/fuzz/findings"
mkdir -p "$out"
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name="$(basename "$bin")"; name="${name#fuzz_}"
  log="$out/$name.log"
  # New inputs the run finds go into the build's corpus, so the next run starts further on.
  ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$out/$name-" "$build/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  runs="$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')"
  corpus="$(ls "$build/fuzz/corpus/$name" | wc -l)"
  if [ $rc -eq 0 ]; then
    echo "$name: ${runs:-?} executions in ${seconds} s, corpus $corpus, no finding"
  else
    status=1
    artifact="$(grep -m1 -o "Test unit written to .*" "$log" | sed 's/Test unit written to //')"
    reason="$(grep -m1 -E 'ERROR: (AddressSanitizer|libFuzzer)|==[0-9]+==ERROR|SUMMARY' "$log")"
    echo "$name: FINDING after ${runs:-?} executions: ${reason:-exit $rc}; input ${artifact:-(none)}; log $log"
  fi
done
exit $status
