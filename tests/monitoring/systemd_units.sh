#!/usr/bin/env bash
# The example systemd units load as systemd would load them for a folder:
# systemd-analyze verify, in a root of its own that holds the units, the
# system's own units they refer to, and zelnettest where the package puts
# it (the check refuses a command that is not there). Any complaint fails,
# also one that systemd-analyze itself lets pass. Then the service's own
# command runs as systemd would run it, on a folder of the test's own.
#   systemd_units.sh SOURCE_DIR ZELNETTEST
# Exits 77 (skipped) where systemd-analyze is not installed.
set -euo pipefail
source_dir="$1"
zelnettest="$2"
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed (systemd, scripts/debian-packages-monitoring)"
  exit 77
fi
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/bin" "$root/usr/lib/systemd" "$root/etc/systemd/system"
cp -a /lib/systemd/system "$root/usr/lib/systemd/"
cp "$zelnettest" "$root/usr/bin/zelnettest"
# Documentation=man:zelnettest(1) is looked up with man: the page as the
# package installs it.
mkdir -p "$root/man/man1"
cp "$source_dir/docs/man/zelnettest.1" "$root/man/man1/"
export MANPATH="$root/man"
cp "$source_dir"/docs/monitoring/*.service "$source_dir"/docs/monitoring/*.timer \
  "$root/etc/systemd/system/"

# An instance as the README enables it, for a folder with a blank.
instance="$(systemd-escape --path '/mnt/site share/folder')"
complaints="$(systemd-analyze verify --root="$root" \
  "zelnettest-verify@$instance.service" "zelnettest-verify@$instance.timer" 2>&1)" || {
  echo "$complaints"
  exit 1
}
if [[ -n "$complaints" ]]; then
  echo "$complaints"
  exit 1
fi

# The service's command as systemd would run it for a folder, with the
# textfile folder moved into the test's own: the options are zelnettest's,
# the run writes the metrics file and passes on a healthy folder.
folder="$root/site share"
mkdir -p "$folder" "$root/textfile"
command="$(sed -n '/^ExecStart=/,/[^\\]$/p' \
  "$source_dir/docs/monitoring/zelnettest-verify@.service" |
  sed 's/\\$//; s/^ExecStart=//' | tr '\n' ' ')"
command="${command//\/usr\/bin\/zelnettest/$zelnettest}"
command="${command//\/var\/lib\/prometheus\/node-exporter/$root/textfile}"
command="${command//%i/$(systemd-escape --path "$folder")}"
command="${command//%f/$folder}"
eval "set -- $command"
if ! "$@" >"$root/run.out" 2>&1; then
  echo "the service's command failed: $*"
  cat "$root/run.out"
  exit 1
fi
metrics=("$root"/textfile/zelnettest-*.prom)
if [[ ! -s "${metrics[0]}" ]] ||
    ! grep -q '^zelnettest_run_verdict{test="verify",.*verdict="intact"} 0$' \
      "${metrics[0]}"; then
  echo "the service's run left no intact result in ${metrics[0]}"
  exit 1
fi
