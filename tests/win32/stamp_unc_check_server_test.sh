#!/usr/bin/env bash
# A Windows client's writes checked on the file server: zelnettest.exe
# stamps a real Samba share by its UNC name under Wine, then the Linux
# zelnettest checks the folder the server serves, as an administrator
# would on the server itself, with the command the stamp printed.
#
#   stamp_unc_check_server_test.sh LINUX_BUILD WINE ZELNETTEST_EXE
#
# The share is the Linux build's share fixture (serve_share: loopback smbd
# mounted through smbnetfs). Wine serves \\<server>\<share> from
# $WINEPREFIX/dosdevices/unc/<server>/<share>, so a link there to the
# mount's server folder makes the UNC name go Wine -> smbnetfs -> smbd.
# Needs root for the share, like the share tests; exits 77 (skipped)
# without it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../../tools/share_session.sh
source "$root/tools/share_session.sh"

linux_build="$1"
wine="$2"
exe="$3"
file_size=10486784

if (($(id -u) != 0)); then
  echo "SKIP: the share needs root"
  exit 77
fi
if [[ -z "${WINEPREFIX:-}" ]]; then
  echo "SKIP: WINEPREFIX is not set, so the folder that serves UNC names is unknown"
  exit 77
fi

work="$(mktemp -d /tmp/zel-stamp-unc.XXXXXX)"
unc_link="$WINEPREFIX/dosdevices/unc/zelstamp-$$"
cleanup() {
  set +e
  rm -f "$unc_link"
  stop_share
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ ! -x "$linux_build/tests/shares/serve_share" ||
      ! -x "$linux_build/cli/zelnettest" ]]; then
  (cd "$root" && cmake --preset linux >/dev/null &&
    cmake --build "$linux_build" --target serve_share zelnettest >/dev/null)
fi
start_share "$linux_build" "$work"

mkdir -p "$WINEPREFIX/dosdevices/unc"
# The mount's folder of the server: <mount>/127.0.0.1:<port>.
ln -s "$(dirname "$share_folder")" "$unc_link"
share="\\\\zelstamp-$$\\public"

# Windows ends its lines with CR LF.
set +e
"$wine" "$exe" stamp "$share" >"$work/stamp.out" 2>"$work/stamp.err"
status=$?
set -e
sed -i 's/\r$//' "$work/stamp.out"
echo "--- zelnettest.exe stamp $share (exit status $status)"
cat "$work/stamp.out"
((status == 0)) || fail "the stamp ended with exit status $status: $(cat "$work/stamp.err")"
command="$(tail -n 1 "$work/stamp.out")"
[[ "$command" =~ ^"Summary: to check it from anywhere: zelnettest check "(.*)" --run "([0-9A-F]{16})$ ]] ||
  fail "the stamp's last line gives no command that checks it: $command"
[[ "${BASH_REMATCH[1]}" == "$share" ]] ||
  fail "the command names the folder ${BASH_REMATCH[1]}, not $share"
run_id="${BASH_REMATCH[2]}"

for name in zeltest0.txt zeltest1.txt; do
  size="$(stat -c %s "$share_backing/$name")"
  ((size == file_size)) ||
    fail "the server holds $size bytes of $name, not $file_size"
done

set +e
"$linux_build/cli/zelnettest" check "$share_backing" --run "$run_id" \
  >"$work/check.out"
status=$?
set -e
echo "--- zelnettest check $share_backing --run $run_id (exit status $status)"
cat "$work/check.out"
((status == 0)) || fail "the check on the server ended with exit status $status"
for expected in \
    "Found zeltest0.txt: $file_size bytes, stamped by run $run_id at " \
    "Found zeltest1.txt: $file_size bytes, stamped by run $run_id at " \
    "Summary: zeltest0.txt (buffered): $file_size bytes read back intact" \
    "Summary: zeltest1.txt (unbuffered): $file_size bytes read back intact" \
    "Summary: run id $run_id, written "; do
  grep -qF -- "$expected" "$work/check.out" ||
    fail "the check does not say: $expected"
done
echo "PASS: stamped by zelnettest.exe through $share, intact on the server"
