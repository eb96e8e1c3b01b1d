#!/usr/bin/env bash
# Prints one round of "check from another client" on a real Samba share,
# as the README and the release note quote it: zelnettest stamp through one
# smbnetfs client of the share tests' fixture (served by serve_share on
# loopback), then zelnettest check with the command it printed, through a
# second, independent smbnetfs client of the same server. The clients'
# mount points are shown as CLIENT-1 and CLIENT-2. Needs root, like the
# share tests; run it as
#   flock /tmp/zel-shares.lock tools/show_cross_client_check.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
# shellcheck source=share_session.sh
source "$root/tools/share_session.sh"
cmake --build "$build" --target zelnettest serve_share >/dev/null
zelnettest="$build/cli/zelnettest"

work="$(mktemp -d)"
cleanup() {
  stop_share
  rm -rf "$work"
}
trap cleanup EXIT

start_share "$build" "$work" 2
first="$share_folder"
second="$share_second_folder"
# The mount points lie in a fresh temporary folder: named for what they are.
shown() {
  sed -e "s|${first%/*/public}|CLIENT-1|g" -e "s|${second%/*/public}|CLIENT-2|g"
}

echo "\$ zelnettest stamp CLIENT-1/${first#"${first%/*/public}"/}"
set +e
"$zelnettest" stamp "$first" | tee "$work/stamp" | shown
echo "(exit status ${PIPESTATUS[0]})"
run_id="$(sed -n 's/.* --run \([0-9A-F]\{16\}\)$/\1/p' "$work/stamp" | tail -n 1)"
echo
echo "\$ zelnettest check CLIENT-2/${second#"${second%/*/public}"/} --run $run_id"
"$zelnettest" check "$second" --run "$run_id" | shown
echo "(exit status ${PIPESTATUS[0]})"
