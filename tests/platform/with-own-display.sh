#!/bin/sh
# Runs an X11 test case on an X server of its own, with openbox: `with-own-display.sh SPEC
# program...`. SPEC is the screen's size ("800x600"), or monitors side by side that RandR splits
# the screen into ("1280x800+1024x768"), as a desktop with two monitors has them. Without Xvfb
# the case is skipped. Options for Xvfb may follow SPEC, ended by "--"
# (`with-own-display.sh 800x600 -extension MIT-SHM -- program...`).
set -eu

spec=$1
shift
xvfbOptions=
case "${1:-}" in
  -*)
    while [ "$1" != "--" ]; do
      xvfbOptions="$xvfbOptions $1"
      shift
    done
    shift
    ;;
esac
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "[  SKIPPED ] no Xvfb"
  exit 0
fi

width=0
height=0
for monitor in $(echo "$spec" | tr '+' ' '); do
  w=${monitor%x*}
  h=${monitor#*x}
  width=$((width + w))
  [ "$h" -gt "$height" ] && height=$h
done

xvfb=
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# A free display: Xvfb tells the number it took.
fifo=$(mktemp -u)
mkfifo "$fifo"
# shellcheck disable=SC2086 # the options are words
Xvfb -displayfd 4 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset $xvfbOptions \
  4>"$fifo" 2>/dev/null &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

x=0
index=0
for monitor in $(echo "$spec" | tr '+' ' '); do
  case "$spec" in *+*) ;; *) break ;; esac
  w=${monitor%x*}
  h=${monitor#*x}
  # Physical size in millimetres at 96 dpi.
  # The first takes over the screen's output, whose own monitor would cover both.
  output=none
  [ "$index" = 0 ] && output=screen
  xrandr --setmonitor "velto-$index" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+0" "$output" \
    >/dev/null
  x=$((x + w))
  index=$((index + 1))
done

openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done
# In the background, so that a signal (ctest's timeout) takes the display down at once.
"$@" &
test=$!
trap 'kill "$test" 2>/dev/null; exit 130' INT
trap 'kill "$test" 2>/dev/null; exit 143' TERM
wait "$test"
