#!/usr/bin/env bash
# Runs the game: in a window when a display is there, headless otherwise.
set -euo pipefail
bin="$1"; shift
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
# Without a display a timed run (ARGS gives --seconds) runs headless as asked; otherwise the bot
# rides the saved level headless and the run ends with its result line, which says more than a
# few seconds of the splash would.
for arg in "$@"; do
  case "$arg" in --seconds|--seconds=*|--profile-time|--profile-time=*) exec "$bin" --headless "$@" ;; esac
done
echo "No display found: the bot races your saved level headless (set DISPLAY for a window)."
exec "$bin" --headless --autoplay --exit-after-race "$@"
