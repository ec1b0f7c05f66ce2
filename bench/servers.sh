# The display servers the figures and soak scripts run nubo on, sourced by
# them: a private 1920x1080 Xvfb, or a private headless sway at 1920x1080.
# Each sets $spid (the server's pid; the caller's clean-up kills it) and the
# environment a client needs, or prints why and exits 1.

# start_xvfb DIR: Xvfb on a display number of its own choosing (-displayfd),
# DISPLAY exported once it listens.
start_xvfb() {
  local dir=$1 n=
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3> "$dir/display" > /dev/null 2>&1 &
  spid=$!
  for _ in $(seq 100); do
    n=$(head -1 "$dir/display" 2> /dev/null || true)
    [ -n "$n" ] && break
    sleep 0.05
  done
  [ -n "$n" ] || { echo "Xvfb did not come up"; exit 1; }
  export DISPLAY=:$n
  unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW
}

# start_sway DIR: sway (headless, software) with DIR/run as its runtime
# folder, WAYLAND_DISPLAY and XDG_RUNTIME_DIR exported once an output is
# active.  As root, sway runs in a user namespace of its own (it refuses root).
start_sway() {
  local dir=$1 sock= ipc=
  mkdir -m 0700 "$dir/run"
  printf 'xwayland disable\noutput HEADLESS-1 mode 1920x1080 position 0 0 scale 1\n' > "$dir/config"
  unset WAYLAND_DISPLAY DISPLAY SWAYSOCK
  export XDG_RUNTIME_DIR=$dir/run
  local sway=(sway -c "$dir/config")
  [ "$(id -u)" -eq 0 ] && sway=(unshare --user --map-user=1000 --map-group=1000 "${sway[@]}")
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${sway[@]}" > "$dir/sway.log" 2>&1 &
  spid=$!
  for _ in $(seq 100); do
    sock=$(ls "$dir/run" | grep -E '^wayland-[0-9]+$' | head -1 || true)
    ipc=$(ls "$dir"/run/sway-ipc.* 2> /dev/null | head -1 || true)
    if [ -n "$sock" ] && [ -n "$ipc" ] && SWAYSOCK=$ipc swaymsg -t get_outputs 2> /dev/null | grep -q '"active": true'; then
      export WAYLAND_DISPLAY=$sock
      return 0
    fi
    sleep 0.05
  done
  echo "sway did not come up"
  cat "$dir/sway.log"
  exit 1
}
