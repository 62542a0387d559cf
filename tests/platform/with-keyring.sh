#!/bin/sh
# Runs a test command in a D-Bus session of its own with an unlocked Secret Service: a
# gnome-keyring-daemon whose login keyring (throwaway password) lives in a temporary home, so
# the user's keyring and home are never touched. The daemon ends with the session.
set -eu

case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;  # listing the cases needs no keyring
esac

home=$(mktemp -d "${TMPDIR:-/tmp}/velto-keyring-XXXXXX")
trap 'rm -rf "$home" || true' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No desktop hints (QtKeychain would pick KWallet on KDE) and no display to prompt on.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
  GNOME_KEYRING_CONTROL DISPLAY WAYLAND_DISPLAY

dbus-run-session -- sh -c '
  printf velto-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon takes its name on the bus shortly after it returns.
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"; then
      exec "$@"
    fi
    sleep 0.1
  done
  echo "with-keyring.sh: the Secret Service did not start" >&2
  exit 1
' sh "$@"
