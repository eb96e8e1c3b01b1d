#!/usr/bin/env bash
# Remakes docs/window.png: the window after a write test on a real Samba
# share (the share tests' fixture, served by serve_share on loopback and
# mounted through smbnetfs), typed as its UNC name, on a virtual X display at
# 96 dpi. Needs root, like the share tests.
#   tools/make_screenshot.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
# shellcheck source=share_session.sh
source "$root/tools/share_session.sh"
xvfb_pid=""
session_cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
open_share_session "$build" window_screen_driver
unc="$share_unc"

Xvfb -displayfd 4 -screen 0 1024x768x24 -dpi 96 -nolisten tcp \
  4>"$work/display" &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
display=":$(cat "$work/display")"

coproc driver {
  DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    "$build/tests/gui/qt/window_screen_driver" write "$unc"
}
read -r name x y w h <&"${driver[0]}"
[[ "$name" == window ]]
import -display "$display" -window root -crop "${w}x${h}+${x}+${y}" +repage \
  "$root/docs/window.png"
echo >&"${driver[1]}"
wait "$driver_PID"
echo "wrote $root/docs/window.png (write test on $unc)"
