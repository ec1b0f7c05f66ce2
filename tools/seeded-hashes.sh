#!/usr/bin/env bash
# Prints one hash for each seeded headless run of nubo: its trace, its last frame and (where
# recorded) its GIF, over two screens, three start ticks, with and without a recording, and with
# the raster engine's fast paths on and off. A change that must not alter what the saver draws
# leaves every line of this output as it was.
#   usage: bash tools/seeded-hashes.sh [NUBO_BINARY] [STEPS]
set -euo pipefail
nubo=$(realpath "${1:-build/nubo}")
steps=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NUBO_WINDIR="$work/windir"
mkdir -p "$NUBO_WINDIR"
for screen in 1920x1080 640x480; do
  for ticks in 1 4242 65535; do
    for record in no yes; do
      for nofast in 0 1; do
        out="$work/run"
        rm -rf "$out" && mkdir -p "$out"
        args=(--headless --screen "$screen" --ticks "$ticks" --steps "$steps"
          --trace "$out/trace.txt" --screenshot "$out/last.png")
        [ "$record" = yes ] && args+=(--record "$out/run.gif")
        NUBO_GDI_NOFAST=$nofast "$nubo" "${args[@]}" /s >/dev/null 2>&1 || true
        line="screen=$screen ticks=$ticks record=$record nofast=$nofast"
        for f in trace.txt last.png run.gif; do
          [ -f "$out/$f" ] && line+=" $f=$(sha256sum "$out/$f" | cut -c1-16)"
        done
        echo "$line"
      done
    done
  done
done
