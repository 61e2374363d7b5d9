#!/usr/bin/env bash
# Runs the game: in a window when a display is there, headless otherwise.
set -euo pipefail
bin="$1"; shift
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
# Without a display the run needs an end: 10 s of game time unless ARGS gives --seconds.
for arg in "$@"; do
  case "$arg" in --seconds|--seconds=*|--profile-time|--profile-time=*) exec "$bin" --headless "$@" ;; esac
done
echo "No display found: running headless for 10 s of game time (set DISPLAY for a window, or ARGS=\"--seconds N\")."
exec "$bin" --headless --seconds 10 "$@"
