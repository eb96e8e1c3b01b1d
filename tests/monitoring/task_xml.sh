#!/usr/bin/env bash
# The Task Scheduler task of docs/monitoring: well-formed XML in plain ASCII
# (schtasks reads it whatever the system's code page), a task that runs
# zelnettest.exe, and arguments that zelnettest takes: run by this build
# with the folder and the metrics file moved into the test's own, they
# write a metrics file and pass on a healthy folder.
#   task_xml.sh SOURCE_DIR ZELNETTEST
# Exits 77 (skipped) where xmllint is not installed.
set -euo pipefail
source_dir="$1"
zelnettest="$2"
task="$source_dir/docs/monitoring/zelnettest-verify.xml"
if ! command -v xmllint >/dev/null; then
  echo "xmllint is not installed (libxml2-utils, scripts/debian-packages)"
  exit 77
fi
xmllint --noout "$task"
if LC_ALL=C grep -qP '[^\x0A\x20-\x7E]' "$task"; then
  echo "not plain ASCII: $task"
  exit 1
fi
ns='http://schemas.microsoft.com/windows/2004/02/mit/task'
field() {
  xmllint --xpath "string(//*[local-name()='Exec' and namespace-uri()='$ns']/*[local-name()='$1'])" "$task"
}
command="$(field Command)"
if [[ "$command" != *'\zelnettest.exe' ]]; then
  echo "the task does not run zelnettest.exe: $command"
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder"
arguments="$(field Arguments)"
arguments="${arguments//C:\\Program Files\\windows_exporter\\textfile_inputs\\/$work/}"
arguments="${arguments//\\\\server\\share\\folder/$work/folder}"
eval "set -- $arguments"
if ! "$zelnettest" "$@" >"$work/run.out" 2>&1; then
  echo "the task's arguments failed: $*"
  cat "$work/run.out"
  exit 1
fi
metrics=("$work"/*.prom)
if ! grep -q '^zelnettest_run_verdict{test="verify",.*verdict="intact"} 0$' \
    "${metrics[0]}"; then
  echo "the task's run left no intact result in ${metrics[0]}"
  exit 1
fi
