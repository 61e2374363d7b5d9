#!/usr/bin/env bash
# Runs every libFuzzer harness of a clang build for a bounded time on its corpus and prints one
# line per harness: executions, corpus size, and the crashing, memory-hungry or hanging inputs
# found (kept in <build>/fuzz/findings/). A crash does not end a harness's run: libFuzzer's fork
# mode carries on, so one known fault does not hide the next.
# Usage: tools/fuzz.sh <build dir> [seconds per harness]
set -uo pipefail
build="$1"; seconds="${2:-30}"
here="$(cd "$(dirname "$0")" && pwd)"
out="$build/fuzz/findings"
mkdir -p "$out"
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name="$(basename "$bin")"; name="${name#fuzz_}"
  log="$out/$name.log"
  dict=(); [ "$name" != audio_decode ] && dict=(-dict="$here/../fuzz/json.dict")
  before="$(ls "$out" | grep -c "^$name-" || true)"
  mkdir -p "$build/fuzz/corpus/$name"
  cp -n "$build/fuzz/seeds/$name"/* "$build/fuzz/corpus/$name"/ 2>/dev/null || true
  # New inputs the run finds go into the build's corpus, so the next run starts further on.
  ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" "$bin" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 "${dict[@]}" \
    -artifact_prefix="$out/$name-" "$build/fuzz/corpus/$name" >"$log" 2>&1
  last="$(grep -E '^#[0-9]+:' "$log" | tail -1)"
  runs="$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")"
  faults="$(grep -oE 'oom/timeout/crash: [0-9/]+' <<<"$last" | sed 's/.*: //')"
  corpus="$(ls "$build/fuzz/corpus/$name" | wc -l)"
  after="$(ls "$out" | grep -c "^$name-" || true)"
  if [ "$after" -eq "$before" ]; then
    echo "$name: ${runs:-?} executions in $seconds s, corpus $corpus, no finding"
  else
    status=1
    echo "$name: ${runs:-?} executions in $seconds s, corpus $corpus, oom/timeout/crash ${faults:-?}; new inputs:"
    ls -t "$out" | grep "^$name-" | head -n $((after - before)) | sed "s|^|  $out/|"
  fi
done
exit $status
