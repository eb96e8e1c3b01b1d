#!/usr/bin/env bash
# Remakes the README's example of zelnettest's summary, write times and
# chart: a limit test and a write test on a real Samba share (the share
# tests' fixture, served by serve_share on loopback and mounted through
# smbnetfs), reached by its UNC name. Writes docs/limit-plot.svg and
# docs/limit-plot.png and prints what the README quotes. Needs root, like
# the share tests; run it as
#   flock /tmp/zel-shares.lock docs/make_limit_plot.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
cmake --build "$build" --target zelnettest serve_share >/dev/null
zelnettest="$build/cli/zelnettest"

work="$(mktemp -d)"
share_pid=""
cleanup() {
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

echo "\$ zelnettest --plot docs/limit-plot.svg limit '$unc' | tail -n 4"
"$zelnettest" --plot "$root/docs/limit-plot.svg" limit "$unc" | tail -n 4
echo "\$ zelnettest --json write '$unc' | grep -E '\"(Block|summary)' | tail -n 3"
"$zelnettest" --json write "$unc" | grep -E '"(Block|summary)' | tail -n 3
rsvg-convert "$root/docs/limit-plot.svg" -o "$root/docs/limit-plot.png"
echo "wrote docs/limit-plot.svg and docs/limit-plot.png"
