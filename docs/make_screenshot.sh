#!/usr/bin/env bash
# Remakes docs/window.png: the window after a write test on a temporary
# folder, on a virtual X display at 96 dpi.
#   docs/make_screenshot.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
cmake --build "$build" --target window_screenshot >/dev/null

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp &
xvfb_pid=$!
trap 'kill "$xvfb_pid"' EXIT
for _ in $(seq 50); do
  [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
  sleep 0.1
done
DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "$build/window/window_screenshot" "$root/docs/window.png"
echo "wrote $root/docs/window.png"
