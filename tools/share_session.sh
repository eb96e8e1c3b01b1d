# Sourced by the docs scripts that need a real share: serves the share
# tests' Samba fixture with serve_share (loopback smbd, mounted through
# smbnetfs) for as long as the calling script runs.
#   start_share BUILD_DIR WORK_DIR [CLIENTS]
#                                    sets share_folder, share_unc,
#                                    share_client_pid (the smbnetfs process)
#                                    and share_backing (the server's folder);
#                                    with CLIENTS 2 also share_second_folder,
#                                    the share in a second smbnetfs client
#   stop_share                       takes it down (safe to call twice)
#   open_share_session BUILD_DIR TARGET...
#                                    builds the targets and serve_share,
#                                    makes a work folder ($work) and serves
#                                    the share in it until the script exits;
#                                    then runs the script's own
#                                    session_cleanup first, if it has one
share_pid=""

start_share() {
  local build="$1" work="$2" clients="${3:-1}"
  # serve_share holds the share until its input ends: a pipe that stays
  # open on descriptor 3 until stop_share closes it.
  mkfifo "$work/hold"
  ZEL_SHARES_SCRATCH="$work" "$build/tests/shares/serve_share" samba \
    "$clients" <"$work/hold" >"$work/share" &
  share_pid=$!
  exec 3>"$work/hold"
  for _ in $(seq 300); do
    [[ $(wc -l <"$work/share") -ge $((3 + clients)) ]] && break
    if ! kill -0 "$share_pid" 2>/dev/null; then
      echo "serve_share ended before the share was up" >&2
      return 1
    fi
    sleep 0.1
  done
  share_folder="$(sed -n 1p "$work/share")"
  share_unc="$(sed -n 2p "$work/share")"
  share_client_pid="$(sed -n 3p "$work/share")"
  share_backing="$(sed -n 4p "$work/share")"
  share_second_folder="$(sed -n 5p "$work/share")"
}

open_share_session() {
  local build="$1"
  shift
  cmake --build "$build" --target "$@" serve_share >/dev/null
  work="$(mktemp -d)"
  trap close_share_session EXIT
  start_share "$build" "$work"
}

close_share_session() {
  if declare -F session_cleanup >/dev/null; then session_cleanup; fi
  stop_share
  rm -rf "$work"
}

stop_share() {
  [[ -z "$share_pid" ]] && return 0
  exec 3>&- || true
  wait "$share_pid" || true
  share_pid=""
}
