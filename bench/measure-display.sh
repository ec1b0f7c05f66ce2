# The measuring half of bench/x11/measure.sh and bench/wayland/measure.sh,
# sourced by both once their display server runs.  Given $nubo, $first (the
# display's first-frame timer), $tick (bench/tick/tick_floor), $spid and
# $server (the server's pid and name), $seconds and $tmp (NUBO_WINDIR), it
# prints a line a figure.  It sets $npid and $tpid while they run, for the
# caller's clean-up.

# CPU time in nanoseconds (schedstat: time on a CPU, finer than clock ticks).
ticks() { awk '{print $1}' "/proc/$1/schedstat"; }
tck=1000000000

# The server alone, as the baseline.
s0=$(ticks $spid); sleep 5; s1=$(ticks $spid)
idle=$(awk -v a="$s0" -v b="$s1" 'BEGIN { print (b - a) / 5 }')

# The saver on the desktop as it was (Clear=0), for the whole run; beside it
# a bare 55 ms tick, what waking at the saver's tick costs here.
printf '[Screen Saver.Nubo]\nClear=0\n' > "$tmp/control.ini"
ss0=$(ticks $spid)
"$nubo" --trace "$tmp/trace.txt" /s &
npid=$!
"$tick" $((seconds + 5)) &
tpid=$!
sleep 1
n0=$(ticks $npid)
t0=$(ticks $tpid)
sleep $((seconds - 1))
n1=$(ticks $npid)
t1=$(ticks $tpid)
ss1=$(ticks $spid)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$npid/status")
kill -TERM $npid; wait $npid; npid=""
kill $tpid; wait $tpid 2>/dev/null || true; tpid=""
steps=$(wc -l < "$tmp/trace.txt")

# Start to the first frame, clearing the screen.
printf '[Screen Saver.Nubo]\nClear=1\n' > "$tmp/control.ini"
frames=()
for _ in 1 2 3 4 5; do frames+=("$("$first" "$nubo" /s)"); sleep 0.3; done
median=$(printf '%s\n' "${frames[@]}" | sort -n | sed -n 3p)

awk -v n="$n1" -v n0="$n0" -v tck="$tck" -v s="$seconds" 'BEGIN {
  printf "nubo CPU:          %.3f %% of one core (%.3f %% after its first second)\n", 100 * n / tck / s, 100 * (n - n0) / tck / (s - 1) }'
awk -v a="$t0" -v b="$t1" -v tck="$tck" -v s="$seconds" 'BEGIN {
  printf "the 55 ms tick alone: %.3f %% of one core after its first second (the floor under nubo'"'"'s figure)\n", 100 * (b - a) / tck / (s - 1) }'
awk -v a="$ss0" -v b="$ss1" -v idle="$idle" -v tck="$tck" -v s="$seconds" -v name="$server" \
  'BEGIN { printf "%s idle CPU: %.3f %% of one core\n%s extra CPU: %.3f %% of one core\n", name, 100 * idle / tck, name, 100 * ((b - a) - idle * s) / tck / s }'
awk -v n="$steps" -v s="$seconds" 'BEGIN { printf "steps per second:  %.3f (%d in %d s)\n", n / s, n, s }'
awk -v k="$hwm" 'BEGIN { printf "peak memory:       %.1f MB\n", k / 1024 }'
echo "first frame:       $median ms (median of ${frames[*]})"
