#!/usr/bin/env bash
# The example alert rules load in Prometheus (promtool check rules) and fire
# as their unit tests expect: each alert for the share it is about and for
# no healthy share (promtool test rules, alert_rules_test.yml beside this).
#   alert_rules.sh SOURCE_DIR
# Exits 77 (skipped) where promtool is not installed.
set -euo pipefail
source_dir="$1"
if ! command -v promtool >/dev/null; then
  echo "promtool is not installed (prometheus, scripts/debian-packages-monitoring)"
  exit 77
fi
promtool check rules "$source_dir/docs/monitoring/zelnettest-alerts.yml"
promtool test rules "$source_dir/tests/monitoring/alert_rules_test.yml"
