#!/usr/bin/env bash
# The full soak of the headless saver: HOURS (24 by default) of virtual time
# at 1920x1080, with Clear on and off, each run twice from the same --ticks.
# For each it prints the peak memory (VmHWM) after the first and the last
# hour and their difference (must stay under 1024 kB), the objects left alive
# (NUBO_CHECK_LEAKS=1; must be none) and whether the two traces are the same.
#
#   bench/soak/soak.sh [BUILD_DIR [HOURS]]      e.g. bench/soak/soak.sh build 24
#
# Exit code 0 when every figure is within its bound.  tests/proof runs the
# same for two hours in CI.
set -euo pipefail
build=${1:-build}
hours=${2:-24}
nubo=$(cd "$build" && pwd)/nubo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
end=$((hours * 3600))
status=0
for clear in 1 0; do
  mkdir -p "$work/$clear"
  printf '[Screen Saver.Nubo]\nClear=%s\n' "$clear" > "$work/$clear/control.ini"
  for run in 1 2; do
    start=$(date +%s.%N)
    # One second past the end, for the last hour's memory line to come.
    NUBO_WINDIR="$work/$clear" NUBO_CHECK_LEAKS=1 NUBO_MEMORY_EVERY=3600 \
      "$nubo" --headless --screen 1920x1080 --ticks 987654 --seconds $((end + 1)) \
      --trace "$work/$clear/trace$run.txt" /s 2> "$work/$clear/err$run.txt" || status=1
    took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    err="$work/$clear/err$run.txt"
    first=$(sed -n 's/^nubo: memory at 3600 s: rss [0-9]* kB, peak \([0-9]*\) kB$/\1/p' "$err")
    last=$(sed -n "s/^nubo: memory at $end s: rss [0-9]* kB, peak \\([0-9]*\\) kB\$/\\1/p" "$err")
    live=$(sed -n 's/^nubo: live at exit: //p' "$err")
    steps=$(wc -l < "$work/$clear/trace$run.txt")
    growth=$((last - first))
    printf 'Clear=%s run %s: %d steps in %.1f s (%.0f steps/s); peak %s kB after hour 1, %s kB after hour %s: growth %s kB; live at exit: %s\n' \
      "$clear" "$run" "$steps" "$took" "$(awk -v s="$steps" -v t="$took" 'BEGIN { print s / t }')" "$first" "$last" "$hours" "$growth" "$live"
    [ "$growth" -lt 1024 ] && [ "$live" = none ] || status=1
  done
  if cmp -s "$work/$clear/trace1.txt" "$work/$clear/trace2.txt"; then
    echo "Clear=$clear: the two traces are the same ($(sha256sum < "$work/$clear/trace1.txt" | cut -c1-16))"
  else
    echo "Clear=$clear: the two traces DIFFER"
    status=1
  fi
done
exit $status
