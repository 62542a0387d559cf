#!/bin/sh
# Runs an X11 test case on the display it is given (.ci/run starts Xvfb and openbox). Without
# a display the case is skipped, so a plain `ctest` on a headless machine does not fail.
set -eu

case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;  # listing the cases needs no display
esac

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "[  SKIPPED ] no X display; .ci/run runs the x11 tests on Xvfb"
  exit 0
fi
exec "$@"
