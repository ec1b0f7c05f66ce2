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
tick=$(realpath "$build/bench/tick/tick_floor")
tmp=$(mktemp -d)
spid=""
npid=""
tpid=""
cleanup() {
  [ -n "$npid" ] && kill "$npid" 2>/dev/null || true
  [ -n "$tpid" ] && kill "$tpid" 2>/dev/null || true
  [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/../servers.sh"
start_xvfb "$tmp"
export NUBO_WINDIR=$tmp
server="X server"
. "$(dirname "$0")/../measure-display.sh"
