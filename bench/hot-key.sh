#!/usr/bin/env bash
# The hot key benchmark's desktop, where velto_bench_hot_key runs itself again when started bare:
# an Xvfb of its own (1920 × 1080) with openbox (private-display.sh) and a tray (trayer), a
# private home and runtime folder, and a session bus of its own (dbus-run-session) with an
# unlocked keyring in that home; the accessibility bus's launcher and registry start on that bus
# as applications ask for them, and end with it. The Xvfb, openbox and the tray are ended by
# their ids on exit, the bus with the benchmark.
# Usage: bench/hot-key.sh path/to/velto_bench_hot_key [its options]
set -euo pipefail
bench=$1
shift

. "$(dirname "$0")/private-display.sh"
# The screen of the x11 tests: the hot key grabs it whole.
start_private_display 1920x1080
# A tray, where Velto started as the login item starts it sits with no window open.
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1

home="$work/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

status=0
VELTO_BENCH_HOT_KEY_DESKTOP=1 dbus-run-session -- sh -c \
  'printf velto-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
   exec "$0" "$@"' "$bench" "$@" || status=$?
exit "$status"
