# The measuring half of x11-hour.sh and sway-hour.sh, sourced by both once nubo
# runs: $npid steps into the trace on descriptor 3; $minutes, $window, $target
# and $work set.  Prints a line a window, checks the pace and the memory, ends
# nubo and exits with the verdict.
usec() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
mem() { awk '/^VmRSS/ { r = $2 } /^VmHWM/ { h = $2 } END { print r, h }' /proc/$npid/status; }

status=0
IFS= read -r -u 3 _   # the first step starts the clock
start=$(usec)
wstart=$start
end=$((start + minutes * 60 * 1000000))
next=$((wstart + window * 1000000))
steps=0 w=0 firstPeak=
printf '%-7s %7s %8s %8s %10s %10s\n' window steps "steps/s" "off %" "rss kB" "peak kB"
while :; do
  if ! IFS= read -r -t 10 -u 3 _; then
    echo "nubo stopped stepping"; status=1; break
  fi
  now=$(usec)
  if [ "$now" -ge "$next" ]; then
    w=$((w + 1))
    read -r rss peak < <(mem)
    [ -n "$firstPeak" ] || firstPeak=$peak
    line=$(awk -v s="$steps" -v us="$((now - wstart))" -v t="$target" -v w="$w" -v r="$rss" -v p="$peak" \
      'BEGIN { rate = s / (us / 1e6); off = (rate - t) / t * 100;
               printf "%-7d %7d %8.3f %+8.2f %10d %10d", w, s, rate, off, r, p;
               exit (off < -2 || off > 2) }') || status=1
    echo "$line"
    steps=0
    wstart=$now
    next=$((wstart + window * 1000000))
    [ "$now" -lt "$end" ] || break
  fi
  steps=$((steps + 1))
done
read -r rss peak < <(mem)
growth=$((peak - firstPeak))
echo "peak growth from the first window to the last: $growth kB"
[ "$growth" -lt 1024 ] || status=1
kill -TERM "$npid"
wait "$npid" || status=1
npid=
[ -s "$work/err" ] && { echo "nubo said:"; cat "$work/err"; }
exit $status
