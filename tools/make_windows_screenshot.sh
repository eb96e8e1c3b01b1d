#!/usr/bin/env bash
# Remakes docs/window-windows.png: the Windows window (ZELNetworkTest.exe of
# the MinGW build) after a write test on a temporary folder, under Wine on a
# virtual X display of its own at 96 dpi.
#   tools/make_windows_screenshot.sh [BUILD_DIR]   (default build/mingw, as
#                                                  scripts/test-windows makes it)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/mingw}"
cmake --build "$build" --target ZELNetworkTest window_screen_driver >/dev/null

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
source "$root/scripts/wine-session.sh"
scratch="$(mktemp -d /tmp/zel-screenshot.XXXXXX)"
# A folder on Wine's drive C:, so that the path field shows a Windows path.
folder="$WINEPREFIX/drive_c/zel-network-test-demo"
trap 'wine_session_stop; rm -rf "$scratch" "$folder"' EXIT
wine_session_start "$scratch"
mkdir -p "$folder"

# The window's place and outer size are the stored ones: 66, 116, 369 x 361.
coproc driver {
  wine "$build/tests/win32/window_screen_driver.exe" write \
    "$build/gui/win32/ZELNetworkTest.exe" 'C:\zel-network-test-demo' \
    2>/dev/null
}
read -r ready <&"${driver[0]}"
[[ "$ready" == ready* ]]
import -display "$DISPLAY" -window root -crop 369x361+66+116 +repage \
  "$root/docs/window-windows.png"
echo >&"${driver[1]}"
wait "$driver_PID" || true
echo "wrote $root/docs/window-windows.png"
