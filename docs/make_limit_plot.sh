#!/usr/bin/env bash
# Remakes the README's example of zelnettest's summary and chart: starts a
# Samba server with a "public" share on a tmpfs of its own (127.0.0.1, a
# free port from 4490 up) and mounts it with smbnetfs, as the share tests
# do, runs a limit test on it by its UNC name, writes docs/limit-plot.svg
# and docs/limit-plot.png, prints what the README quotes, and takes down
# everything it started. Needs root; run it as
#   flock /tmp/zel-shares.lock docs/make_limit_plot.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
cmake --build "$build" --target zelnettest >/dev/null
zelnettest="$build/cli/zelnettest"

scratch="$(mktemp -d /tmp/zel-plot.XXXXXX)"
share_mounted=0
smbd_pgid=""
smbnetfs_pid=""

teardown() {
  set +e
  if [[ -n "$smbnetfs_pid" ]]; then
    umount "$scratch/client/mnt" 2>/dev/null ||
      umount -l "$scratch/client/mnt" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$smbnetfs_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$smbnetfs_pid" 2>/dev/null
  fi
  if [[ -n "$smbd_pgid" ]]; then
    kill -TERM -- "-$smbd_pgid" 2>/dev/null
    for _ in $(seq 50); do kill -0 -- "-$smbd_pgid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$smbd_pgid" 2>/dev/null
  fi
  if ((share_mounted)); then
    umount "$scratch/share" 2>/dev/null || umount -l "$scratch/share"
  fi
  if ! grep -q " $scratch/" /proc/self/mountinfo; then rm -rf "$scratch"; fi
}
trap teardown EXIT
trap 'exit 130' INT TERM

wait_until() {  # seconds, then a command that succeeds when ready
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}

free_port() {
  local port
  for port in $(seq 4490 4590); do
    if ! ss -Hltn "sport = :$port" | grep -q .; then echo "$port"; return; fi
  done
  return 1
}

mkdir -p "$scratch/share"
mount -t tmpfs -o size=64m,mode=0777 zel-plot "$scratch/share"
share_mounted=1

server="$scratch/server"
mkdir -p "$server"/{state,lock,cache,pid,private,ncalrpc}
chmod 0700 "$server/private"
port="$(free_port)"
cat >"$server/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = lo
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  map to guest = Bad User
  guest account = root
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  state directory = $server/state
  lock directory = $server/lock
  cache directory = $server/cache
  pid directory = $server/pid
  private dir = $server/private
  ncalrpc dir = $server/ncalrpc
  log file = $server/smbd.log
[public]
  path = $scratch/share
  guest ok = yes
  guest only = yes
  read only = no
EOF
# Its own process group, so that stopping it ends its children too.
setsid smbd --foreground --no-process-group --debug-stdout \
  -s "$server/smb.conf" >"$server/smbd.out" 2>&1 &
smbd_pgid=$!
wait_until 20 bash -c "ss -Hltn 'sport = :$port' | grep -q ." ||
  { echo "smbd did not start" >&2; exit 1; }

client="$scratch/client"
mkdir -p "$client/home/.smb" "$client/mnt"
chmod 0700 "$client/home/.smb"
printf '%s\n' 'smb_query_browsers "false"' 'use_libsecret "false"' \
  'smb_timeout 10000' 'include "smbnetfs.auth"' >"$client/home/.smb/smbnetfs.conf"
echo 'auth "guest" ""' >"$client/home/.smb/smbnetfs.auth"
printf '[global]\n  client min protocol = SMB2\n' >"$client/home/.smb/smb.conf"
chmod 0600 "$client/home/.smb/"*
HOME="$client/home" LC_ALL=C.UTF-8 smbnetfs "$client/mnt" -f \
  -o "config=$client/home/.smb/smbnetfs.conf,big_writes" \
  >"$client/smbnetfs.out" 2>&1 &
smbnetfs_pid=$!
wait_until 15 grep -q " $client/mnt .* fuse.smbnetfs " /proc/self/mountinfo ||
  { echo "smbnetfs did not mount" >&2; exit 1; }
wait_until 15 test -d "$client/mnt/127.0.0.1:$port/public"

unc="\\\\127.0.0.1:$port\\public"
echo "\$ zelnettest --plot docs/limit-plot.svg limit '$unc' | tail -n 4"
"$zelnettest" --plot "$root/docs/limit-plot.svg" limit "$unc" | tail -n 4
echo "\$ zelnettest --json write '$unc' | grep -E '\"(Block|summary)' | tail -n 3"
"$zelnettest" --json write "$unc" | grep -E '"(Block|summary)' | tail -n 3
rsvg-convert "$root/docs/limit-plot.svg" -o "$root/docs/limit-plot.png"
echo "wrote docs/limit-plot.svg and docs/limit-plot.png"
