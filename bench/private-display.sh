# Sourced by the benchmark scripts: a work folder, and an X display of the script's own (Xvfb
# takes a free number through -displayfd, so a display someone else uses is never touched) with
# openbox. Everything the script starts goes into `pids`; on exit those are ended by their ids,
# and nothing else.

work=$(mktemp -d "${TMPDIR:-/tmp}/velto-bench-XXXXXX")
pids=()
end_started() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap end_started EXIT

start_private_display() {  # $1: the screen's size, 1280x800 when not given
  Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  openbox >/dev/null 2>&1 &
  pids+=($!)
}
