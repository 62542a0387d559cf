#!/usr/bin/env bash
# Start-up and idle of the shell, as the login item starts it: ten starts of
# `velto --background` on an Xvfb of its own with openbox and an XEmbed tray (trayer), each timed
# from the start to its icon docked in the tray (the X tree polled every 10 ms); then the last
# one left idle for 60 s: the CPU it took (/proc/<pid>/stat), its resident memory (VmRSS) and
# whether a web engine or GL driver library is mapped (it should not be before the workspace).
# A private HOME keeps the settings, the login item and the keyring out of the user's; each start
# has its own runtime directory, so it never meets the single-instance socket of the one before
# (which would hand its start over to a program that is going away). Each start is stopped, and
# the last one measured, by its process id: no other Velto on the machine is touched.
# Release build: cmake --preset release && cmake --build --preset release --target velto
# Usage: bench/shell-startup.sh [path/to/velto] [idle seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
velto=${1:-build/release/src/app/velto}
idle=${2:-60}
[ -x "$velto" ] || { echo "no $velto: build the release preset first" >&2; exit 1; }

. bench/private-display.sh
start_private_display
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

# The program runs under dbus-run-session, which ends with it: a shell in between writes its own
# id and becomes Velto, so the script knows the id of the Velto it started and stops only that.
velto_pid() {  # $1: the file the start writes its id into
  for _ in $(seq 2000); do [ -s "$1" ] && break; sleep 0.01; done
  cat "$1"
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
    dbus-run-session -- sh -c 'echo $$ >"$0"; exec "$1" --background' "$home/pid" "$velto" \
    >"$home/out" 2>&1 &
  launcher=$!
  pid=$(velto_pid "$home/pid")
  # Ended on exit if the run stops here: Velto first, then its session bus.
  pids+=("$pid" "$launcher")
  until docked; do
    sleep 0.01
    if [ $(( $(ms_now) - start )) -gt 20000 ]; then echo "run $run: no icon in 20 s" >&2; exit 1; fi
  done
  times+=($(( $(ms_now) - start )))
  if [ "$run" -lt 10 ]; then
    kill "$pid"
    wait "$launcher" 2>/dev/null || true
    # Both are gone (dbus-run-session waits for its program): their ids may go to others now.
    pids=("${pids[@]:0:${#pids[@]}-2}")
    for _ in $(seq 100); do docked || break; sleep 0.02; done
  fi
done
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
