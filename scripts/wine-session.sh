# A Wine session of our own, sourced by scripts/test-windows and the scripts
# that drive the Windows window (docs/, bench/): a virtual X display on the
# first free number and a Wine server for the prefix $WINEPREFIX, both
# started here and stopped again by their process ids.
#
#   source scripts/wine-session.sh
#   wine_session_start SCRATCH_DIR   # sets DISPLAY, boots the prefix
#   ...                              # wine programs
#   wine_session_stop                # also from an EXIT trap
#
# The caller sets WINEPREFIX (and may set WINEDEBUG, WINEDLLOVERRIDES).

wine_session_xvfb_pid=""
wine_session_server_pid=""

# Whether the server listens: its socket is in server-<device>-<inode of the
# prefix>/, under /tmp/.wine-<uid>/ upstream and under $TMPDIR/wine-*/ in
# Debian's build.
wine_session_listening() {
  local server socket
  server="$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" \
    "$(stat -c %i "$WINEPREFIX")")"
  for socket in "/tmp/.wine-$(id -u)/$server/socket" \
      "${TMPDIR:-/tmp}"/wine-*/"$server/socket"; do
    [[ -S "$socket" ]] && return 0
  done
  return 1
}

wine_session_start_server() {
  # In the foreground of a background job, so that its process id is ours
  # to stop; persistent, so that it stays warm between programs.
  wineserver -f -p &
  wine_session_server_pid=$!
  local _
  for _ in $(seq 100); do
    wine_session_listening && return 0
    sleep 0.1
  done
  echo "wine-session: the Wine server did not start" >&2
  return 1
}

wine_session_stop_server() {
  [[ -n "$wine_session_server_pid" ]] || return 0
  # Ends every Wine process of the prefix, then the server itself.
  wineserver -k >/dev/null 2>&1 || true
  local _
  for _ in $(seq 50); do
    kill -0 "$wine_session_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$wine_session_server_pid" 2>/dev/null || true
  wait "$wine_session_server_pid" 2>/dev/null || true
  wine_session_server_pid=""
}

wine_session_start_display() {  # scratch dir
  # -displayfd: Xvfb takes the first free display number and tells it. 96 dpi:
  # the window's layout is given in pixels at that resolution.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp \
    3>"$1/display" >"$1/xvfb.log" 2>&1 &
  wine_session_xvfb_pid=$!
  local _
  for _ in $(seq 100); do
    [[ -s "$1/display" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$1/display" ]]; then
    echo "wine-session: Xvfb did not start" >&2
    cat "$1/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$1/display")"
}

wine_session_start() {  # scratch dir
  unset WAYLAND_DISPLAY
  wine_session_start_display "$1"
  mkdir -p "$WINEPREFIX"
  local new_prefix=0
  [[ -f "$WINEPREFIX/system.reg" ]] || new_prefix=1
  wine_session_start_server
  # Piped runs hang unless the prefix is booted before the first program.
  # (wineboot's own status is not ours to fail on.) An existing prefix is
  # booted plainly: "wineboot -i" there starts a second service manager,
  # and every GUI program then waits 10 s for the RPC service.
  if ((new_prefix)); then
    wineboot -i </dev/null >/dev/null 2>&1 || true
    # Wine neither copies nor loads the bitmap fonts that the window's
    # layout is measured in ("MS Sans Serif"); without them it falls back
    # to another font.
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    # Wine draws the window frame itself (border 4, caption 19): the outer
    # size is the real one, and hiding a window takes no 2 s wait.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >/dev/null 2>&1
    # A freshly made prefix starts its services badly (RpcSs times out,
    # 10 s in every GUI program); a second start of the server is clean.
    wine_session_stop_server
    wine_session_start_server
  fi
  wineboot </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  wine_session_stop_server
  if [[ -n "$wine_session_xvfb_pid" ]]; then
    kill "$wine_session_xvfb_pid" 2>/dev/null || true
    wait "$wine_session_xvfb_pid" 2>/dev/null || true
    wine_session_xvfb_pid=""
  fi
}
