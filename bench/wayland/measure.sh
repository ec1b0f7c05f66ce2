#!/usr/bin/env bash
# The wayland backend's figures on a 1920x1080 headless sway over 30 seconds:
#   nubo /s CPU time as a share of one core       (goal: under 0.2 %)
#   the 55 ms tick alone, measured the same way   (the floor under that figure)
#   sway's extra CPU share over its idle share    (goal: under 0.3 %)
#   animation steps per second, from --trace      (goal: 6.07 +- 2 %)
#   peak memory (VmHWM)                           (goal: under 40 MB)
#   start to the first frame on the output        (goal: under 50 ms, median of 5)
#
#   bench/wayland/measure.sh [BUILD_DIR] [SECONDS]     (default: build, 30)
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
nubo=$(realpath "$build/nubo")
first=$(realpath "$build/bench/wayland/wayland_first_frame")
tick=$(realpath "$build/bench/wayland/wayland_tick")
tmp=$(mktemp -d)
spid=""
bgpid=""
npid=""
tpid=""
cleanup() {
  [ -n "$npid" ] && kill "$npid" 2>/dev/null || true
  [ -n "$tpid" ] && kill "$tpid" 2>/dev/null || true
  [ -n "$bgpid" ] && kill "$bgpid" 2>/dev/null || true
  [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -m 0700 "$tmp/run"
printf 'xwayland disable\noutput HEADLESS-1 mode 1920x1080 position 0 0\n' > "$tmp/config"
unset WAYLAND_DISPLAY DISPLAY SWAYSOCK
export XDG_RUNTIME_DIR=$tmp/run
sway=(sway -c "$tmp/config")
# sway refuses root; as a user of a namespace of its own it runs.
[ "$(id -u)" -eq 0 ] && sway=(unshare --user --map-user=1000 --map-group=1000 "${sway[@]}")
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${sway[@]}" >/dev/null 2>&1 &
spid=$!
for _ in $(seq 100); do
  sock=$(ls "$tmp/run" | grep -E '^wayland-[0-9]+$' | head -1 || true)
  ipc=$(ls "$tmp"/run/sway-ipc.* 2>/dev/null | head -1 || true)
  if [ -n "$sock" ] && [ -n "$ipc" ] && SWAYSOCK=$ipc swaymsg -t get_outputs 2>/dev/null | grep -q '"active": true'; then break; fi
  sleep 0.05
done
export WAYLAND_DISPLAY=$sock
swaybg -c '#336699' >/dev/null 2>&1 &
bgpid=$!
sleep 1
export NUBO_WINDIR=$tmp
# CPU time in nanoseconds (schedstat: time on a CPU, finer than clock ticks).
ticks() { awk '{print $1}' "/proc/$1/schedstat"; }
tck=1000000000

# sway alone (with its background), as the baseline.
s0=$(ticks $spid); sleep 5; s1=$(ticks $spid)
idle=$(awk -v a="$s0" -v b="$s1" 'BEGIN { print (b - a) / 5 }')

# The saver on the desktop as it was (Clear=0), for the whole run.
printf '[Screen Saver.Nubo]\nClear=0\n' > "$tmp/control.ini"
ss0=$(ticks $spid)
"$nubo" --trace "$tmp/trace.txt" /s &
npid=$!
# Beside it, a bare 55 ms tick: what waking at the saver's tick costs here.
"$tick" &
tpid=$!
sleep 1
n0=$(ticks $npid)
t0=$(ticks $tpid)
sleep $((seconds - 1))
n1=$(ticks $npid)
t1=$(ticks $tpid)
kill $tpid; wait $tpid 2>/dev/null || true; tpid=""
ss1=$(ticks $spid)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$npid/status")
kill -TERM $npid; wait $npid; npid=""
steps=$(wc -l < "$tmp/trace.txt")

# Start to the first frame, clearing the screen.
printf '[Screen Saver.Nubo]\nClear=1\n' > "$tmp/control.ini"
frames=()
for _ in 1 2 3 4 5; do frames+=("$("$first" "$nubo" /s)"); sleep 0.3; done
median=$(printf '%s\n' "${frames[@]}" | sort -n | sed -n 3p)

awk -v n="$n1" -v n0="$n0" -v tck="$tck" -v s="$seconds" 'BEGIN {
  printf "nubo CPU:          %.3f %% of one core (%.3f %% after its first second)\n", 100 * n / tck / s, 100 * (n - n0) / tck / (s - 1) }'
awk -v a="$t0" -v b="$t1" -v tck="$tck" -v s="$seconds" \
  'BEGIN { printf "the 55 ms tick alone: %.3f %% of one core\n", 100 * (b - a) / tck / (s - 1) }'
awk -v a="$ss0" -v b="$ss1" -v idle="$idle" -v tck="$tck" -v s="$seconds" \
  'BEGIN { printf "sway idle CPU:     %.3f %% of one core\nsway extra CPU:    %.3f %% of one core\n", 100 * idle / tck, 100 * ((b - a) - idle * s) / tck / s }'
awk -v n="$steps" -v s="$seconds" 'BEGIN { printf "steps per second:  %.3f (%d in %d s)\n", n / s, n, s }'
awk -v k="$hwm" 'BEGIN { printf "peak memory:       %.1f MB\n", k / 1024 }'
echo "first frame:       $median ms (median of ${frames[*]})"
