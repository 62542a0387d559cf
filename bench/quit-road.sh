#!/usr/bin/env bash
# How long the way out takes with a capture in flight: the real program on a private Xvfb with
# openbox, Mousepad in front with its accessibility off (the capture takes the marker road), a
# word typed and the user's clipboard held by xclip; Ctrl+Shift+Y through xdotool, SIGTERM after
# a delay, then the time from the signal to the process's end (it waits for the capture's
# clean-up, saves nothing: no workspace is open). The same without a hot key for comparison.
# Each run checks the exit code (0); the field and the clipboard are the x11 test's
# (X11QuitRoadTest).
# Release build: cmake --preset release && cmake --build --preset release --target velto
# Usage: bench/quit-road.sh [path/to/velto] [runs] [delay after the hot key, s]
set -euo pipefail
cd "$(dirname "$0")/.."
velto=${1:-build/release/src/app/velto}
runs=${2:-10}
delay=${3:-0.1}
[ -x "$velto" ] || { echo "no $velto: build the release preset first" >&2; exit 1; }
if [ -z "${VELTO_BENCH_BUS:-}" ]; then
  exec env VELTO_BENCH_BUS=1 dbus-run-session -- "$0" "$@"
fi

. bench/private-display.sh
start_private_display
sleep 1

ms_now() { date +%s%N | cut -b1-13; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# One run: Velto, then Mousepad over it with a word typed, the user's clipboard; the hot key when
# asked; SIGTERM; sets `took` to the milliseconds from the signal to the end. Not run in a
# subshell: the trap above would end the display with it.
run() {
  local hotkey=$1 home="$work/home$RANDOM"
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" "$velto" >"$home/out" 2>&1 &
  local pid=$!
  for _ in $(seq 200); do grep -q "Login item enabled" "$home/out" && break; sleep 0.05; done
  printf 'Dear Ann,\nthe plan stays.' >"$home/letter.txt"
  NO_AT_BRIDGE=1 mousepad --disable-server --line 1 --column 9 "$home/letter.txt" \
    >/dev/null 2>&1 &
  local editor=$!
  local window=""
  for _ in $(seq 200); do
    window=$(xdotool search --limit 1 --pid "$editor" --name letter.txt 2>/dev/null) && break
    sleep 0.05
  done
  xdotool windowactivate "$window" 2>/dev/null || true
  sleep 0.5
  xdotool type --delay 20 ' hello'
  printf "the user's own text" | xclip -selection clipboard -i
  [ "$hotkey" = yes ] && { xdotool key ctrl+shift+y; sleep "$delay"; }
  local start
  start=$(ms_now)
  kill -TERM "$pid"
  local code=0
  wait "$pid" || code=$?
  took=$(( $(ms_now) - start ))
  if grep -q "Waiting for the desktop operation" "$home/out"; then inflight=$((inflight + 1)); fi
  kill "$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
  if [ "$code" != 0 ]; then
    echo "run failed: exit $code" >&2
    sed 's/^/  | /' "$home/out" >&2
    return 1
  fi
}

for hotkey in yes no; do
  times=()
  inflight=0
  for _ in $(seq "$runs"); do
    run "$hotkey"
    times+=("$took")
  done
  label=$([ "$hotkey" = yes ] && echo "capture in flight (${delay} s after the hot key)" \
    || echo "no capture")
  echo "$label: SIGTERM to exit, ms: ${times[*]}; median $(printf '%s\n' "${times[@]}" | median);" \
    "$inflight of $runs runs waited for a capture"
done
