#!/usr/bin/env bash
# Start-up and idle of the shell, as the login item starts it: ten starts of
# `velto --background` on a private Xvfb with openbox and an XEmbed tray (trayer), each timed
# from the start to its icon docked in the tray (the X tree polled every 10 ms); then the last
# one left idle for 60 s: the CPU it took (/proc/<pid>/stat), its resident memory (VmRSS) and
# whether a web engine or GL driver library is mapped (it should not be before the workspace).
# A private HOME keeps the settings, the login item and the keyring out of the user's; each start
# has its own runtime directory, so it never meets the single-instance socket of the one before
# (which would hand its start over to a program that is going away).
# Release build: cmake --preset release && cmake --build --preset release --target velto
# Usage: bench/shell-startup.sh [path/to/velto] [idle seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
velto=${1:-build/release/src/app/velto}
idle=${2:-60}
[ -x "$velto" ] || { echo "no $velto: build the release preset first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velto-startup-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1

docked() {  # the icon: a window of class velto inside the tray
  # The whole tree first: with pipefail, `xwininfo | grep -q` fails whenever grep stops reading
  # at its match before xwininfo has written everything.
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null) || return 1
  [[ $tree == *'"Velto": ("velto" "velto")  22x22'* ]]
}

ms_now() { date +%s%N | cut -b1-13; }
times=()
for run in $(seq 10); do
  home="$work/home$run"
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  start=$(ms_now)
  HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" \
    dbus-run-session -- "$velto" --background >"$home/out" 2>&1 &
  launcher=$!
  until docked; do
    sleep 0.01
    if [ $(( $(ms_now) - start )) -gt 20000 ]; then echo "run $run: no icon in 20 s" >&2; exit 1; fi
  done
  times+=($(( $(ms_now) - start )))
  if [ "$run" -lt 10 ]; then
    pkill -f -- "$velto --background" || true
    wait "$launcher" 2>/dev/null || true
    for _ in $(seq 100); do docked || break; sleep 0.02; done
  fi
done
pid=$(pgrep -n -x velto)
pids+=("$pid")
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "start to docked icon (ms): ${times[*]}"
echo "median $(echo "$sorted" | sed -n 5p)–$(echo "$sorted" | sed -n 6p) ms, worst $(echo "$sorted" | tail -1) ms"

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$idle"
after=$(ticks)
hz=$(getconf CLK_TCK)
cpu=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle" 'BEGIN {printf "%.2f", 100 * t / hz / s}')
rss=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
echo "idle ${idle} s: CPU ${cpu} % ($((after - before)) ticks), VmRSS ${rss} MB"
# The web engine and GL drivers load only with the workspace.
mapped=$(grep -oE '[^/]*(libQt6WebEngineCore[^ ]*|_dri\.so)' "/proc/$pid/maps" | sort -u | tr '\n' ' ' || true)
echo "mapped web engine or GL driver: ${mapped:-none}"
