#!/usr/bin/env bash
# A raise war on a 1920x1080 Xvfb: nubo /s against another override-redirect
# window that raises itself whenever it is covered (tests/x11's
# x11_raise_fighter), over SECONDS.  Prints the CPU share of nubo and of the X
# server during the fight (schedstat: time on a CPU) and how often the other
# window raised itself.
#
#   bench/x11/raise_war.sh [BUILD_DIR] [SECONDS]     (default: build, 20)
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
nubo=$(realpath "$build/nubo")
fighter=$(realpath "$build/tests/x11/x11_raise_fighter")
tmp=$(mktemp -d)
spid=""
npid=""
cleanup() {
  [ -n "$npid" ] && kill "$npid" 2>/dev/null || true
  [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/../servers.sh"
start_xvfb "$tmp"
export NUBO_WINDIR=$tmp
ticks() { awk '{print $1}' "/proc/$1/schedstat"; }

printf '[Screen Saver.Nubo]\nClear=0\n' > "$tmp/control.ini"
"$nubo" /s 2> "$tmp/nubo.err" &
npid=$!
sleep 1
n0=$(ticks $npid)
s0=$(ticks $spid)
raises=$("$fighter" "$seconds")
n1=$(ticks $npid)
s1=$(ticks $spid)
kill -TERM $npid; wait $npid || true; npid=""

awk -v a="$n0" -v b="$n1" -v s="$seconds" 'BEGIN { printf "nubo CPU:     %.3f %% of one core\n", 100 * (b - a) / 1e9 / s }'
awk -v a="$s0" -v b="$s1" -v s="$seconds" 'BEGIN { printf "X server CPU: %.3f %% of one core\n", 100 * (b - a) / 1e9 / s }'
echo "raises by the other window: $raises in $seconds s"
echo "nubo said: $(cat "$tmp/nubo.err")"
