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
tick=$(realpath "$build/bench/tick/tick_floor")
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

. "$(dirname "$0")/../servers.sh"
start_sway "$tmp"
swaybg -c '#336699' >/dev/null 2>&1 &
bgpid=$!
sleep 1
export NUBO_WINDIR=$tmp
server="sway"
. "$(dirname "$0")/../measure-display.sh"
