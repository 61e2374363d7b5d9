#!/usr/bin/env bash
# Runs the game: in a window when a display is there, headless otherwise.
set -euo pipefail
bin="$1"; shift
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
echo "No display found: running headless for 10 s of game time (set DISPLAY for a window)."
exec "$bin" --headless --seconds 10 "$@"
