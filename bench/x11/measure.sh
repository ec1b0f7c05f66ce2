#!/usr/bin/env bash
# The x11 backend's figures on a 1920x1080 Xvfb over 30 seconds:
#   nubo /s CPU time as a share of one core       (goal: under 0.2 %)
#   the X server's extra CPU share                (goal: under 0.5 %)
#   animation steps per second, from --trace      (goal: 6.07 +- 2 %)
#   peak memory (VmHWM)                           (goal: under 40 MB)
#   start to the first frame on the screen        (goal: under 50 ms, median of 5)
# and, beside nubo's CPU, the floor under it: a process that only sleeps
# until each 55 ms tick (bench/tick/tick_floor), measured the same way.
#
#   bench/x11/measure.sh [BUILD_DIR] [SECONDS]     (default: build, 30)
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
nubo=$(realpath "$build/nubo")
first=$(realpath "$build/bench/x11/x11_first_frame")
floor=$(realpath "$build/bench/tick/tick_floor")
tmp=$(mktemp -d)
display=""
xpid=""
npid=""
fpid=""
cleanup() {
  [ -n "$npid" ] && kill "$npid" 2>/dev/null || true
  [ -n "$fpid" ] && kill "$fpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

for n in $(seq 150 250); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
export NUBO_WINDIR=$tmp
unset XSCREENSAVER_WINDOW
# CPU time in nanoseconds (schedstat: time on a CPU, finer than clock ticks).
ticks() { awk '{print $1}' "/proc/$1/schedstat"; }
tck=1000000000

# The X server alone, as the baseline.
x0=$(ticks $xpid); sleep 5; x1=$(ticks $xpid)
idle=$(awk -v a="$x0" -v b="$x1" 'BEGIN { print (b - a) / 5 }')

# The saver on the desktop as it was (Clear=0), for the whole run.
printf '[Screen Saver.Nubo]\nClear=0\n' > "$tmp/control.ini"
xs0=$(ticks $xpid)
"$nubo" --trace "$tmp/trace.txt" /s &
npid=$!
"$floor" "$((seconds + 5))" &
fpid=$!
sleep 1
n0=$(ticks $npid)
f0=$(ticks $fpid)
sleep $((seconds - 1))
n1=$(ticks $npid)
f1=$(ticks $fpid)
xs1=$(ticks $xpid)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$npid/status")
kill -TERM $npid; wait $npid; npid=""
kill $fpid; wait $fpid 2>/dev/null || true; fpid=""
steps=$(wc -l < "$tmp/trace.txt")

# Start to the first frame, clearing the screen.
printf '[Screen Saver.Nubo]\nClear=1\n' > "$tmp/control.ini"
frames=()
for _ in 1 2 3 4 5; do frames+=("$("$first" "$nubo" /s)"); sleep 0.2; done
median=$(printf '%s\n' "${frames[@]}" | sort -n | sed -n 3p)

awk -v n="$n1" -v n0="$n0" -v tck="$tck" -v s="$seconds" 'BEGIN {
  printf "nubo CPU:          %.3f %% of one core (%.3f %% after its first second)\n", 100 * n / tck / s, 100 * (n - n0) / tck / (s - 1) }'
awk -v f="$f1" -v f0="$f0" -v tck="$tck" -v s="$seconds" 'BEGIN {
  printf "the 55 ms tick alone: %.3f %% of one core after its first second (the floor under nubo'"'"'s figure)\n", 100 * (f - f0) / tck / (s - 1) }'
awk -v a="$xs0" -v b="$xs1" -v idle="$idle" -v tck="$tck" -v s="$seconds" \
  'BEGIN { printf "X server extra CPU: %.3f %% of one core\n", 100 * ((b - a) - idle * s) / tck / s }'
awk -v n="$steps" -v s="$seconds" 'BEGIN { printf "steps per second:  %.3f (%d in %d s)\n", n / s, n, s }'
awk -v k="$hwm" 'BEGIN { printf "peak memory:       %.1f MB\n", k / 1024 }'
echo "first frame:       $median ms (median of ${frames[*]})"
