#!/usr/bin/env bash
# Remakes docs/window.png: the window after a write test on a real Samba
# share (the share tests' fixture, served by serve_share on loopback and
# mounted through smbnetfs), typed as its UNC name, on a virtual X display at
# 96 dpi. Needs root, like the share tests.
#   docs/make_screenshot.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
cmake --build "$build" --target window_screenshot serve_share >/dev/null

work="$(mktemp -d)"
xvfb_pid=""
share_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  if [[ -n "$share_pid" ]]; then
    exec 3>&- || true          # end of input: the share is taken down
    wait "$share_pid" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The share: its input is a pipe that stays open until we close it.
mkfifo "$work/hold"
ZEL_SHARES_SCRATCH="$work" "$build/tests/shares/serve_share" \
  <"$work/hold" >"$work/share" &
share_pid=$!
exec 3>"$work/hold"
for _ in $(seq 300); do
  [[ $(wc -l <"$work/share") -ge 2 ]] && break
  kill -0 "$share_pid" 2>/dev/null || { echo "no share" >&2; exit 1; }
  sleep 0.1
done
unc="$(sed -n 2p "$work/share")"

Xvfb -displayfd 4 -screen 0 1024x768x24 -dpi 96 -nolisten tcp \
  4>"$work/display" &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
display=":$(cat "$work/display")"

DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "$build/window/window_screenshot" "$unc" "$root/docs/window.png"
echo "wrote $root/docs/window.png (write test on $unc)"
