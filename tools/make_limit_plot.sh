#!/usr/bin/env bash
# Remakes the README's example of zelnettest's summary, write times and
# chart: a limit test and a write test on a real Samba share (the share
# tests' fixture, served by serve_share on loopback and mounted through
# smbnetfs), reached by its UNC name. Writes docs/limit-plot.svg and
# docs/limit-plot.png and prints what the README quotes. Needs root, like
# the share tests; run it as
#   flock /tmp/zel-shares.lock tools/make_limit_plot.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux}"
# shellcheck source=share_session.sh
source "$root/tools/share_session.sh"
open_share_session "$build" zelnettest
zelnettest="$build/cli/zelnettest"
unc="$share_unc"

echo "\$ zelnettest --plot docs/limit-plot.svg limit '$unc' | tail -n 4"
"$zelnettest" --plot "$root/docs/limit-plot.svg" limit "$unc" | tail -n 4
echo "\$ zelnettest --json write '$unc' | grep -E '\"(Block|summary)' | tail -n 3"
"$zelnettest" --json write "$unc" | grep -E '"(Block|summary)' | tail -n 3
rsvg-convert "$root/docs/limit-plot.svg" -o "$root/docs/limit-plot.png"
echo "wrote docs/limit-plot.svg and docs/limit-plot.png"
