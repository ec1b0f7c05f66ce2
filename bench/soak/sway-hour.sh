#!/usr/bin/env bash
# nubo /s on a private headless sway for MINUTES of real time (60 by
# default): for each window of WINDOW seconds (300 by default) the steps made
# and their rate, which must stay within 2 % of 6.07 a second (the 55 ms tick
# less the creature's own pauses), and the process's memory (VmRSS, VmHWM),
# which must stay flat (under 1024 kB of peak growth from the first window to
# the last).  The same as x11-hour.sh, on Wayland.
#
#   bench/soak/sway-hour.sh [BUILD_DIR [MINUTES [WINDOW]]]   e.g. bench/soak/sway-hour.sh build 60 300
#
# Needs sway (.ci/deps installs it); as root, sway runs in a user namespace of
# its own.  Exit code 0 when every window is within its bounds.
set -euo pipefail
build=${1:-build}
minutes=${2:-60}
window=${3:-300}
nubo=$(cd "$build" && pwd)/nubo
target=6.07
work=$(mktemp -d)
spid= npid=
cleanup() {
  [ -n "$npid" ] && kill "$npid" 2>/dev/null || true
  [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../servers.sh"
start_sway "$work"

mkfifo "$work/trace"
mkdir "$work/windir"
NUBO_WINDIR="$work/windir" "$nubo" --trace "$work/trace" /s 2> "$work/err" &
npid=$!
exec 3< "$work/trace"

. "$(dirname "$0")/measure-windows.sh"
