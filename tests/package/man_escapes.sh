#!/usr/bin/env bash
# The escapes that zelnettest's man page shows as examples must read as a
# user types or sees them, not as troff escapes or font changes.
#   man_escapes.sh SOURCE_DIR
set -euo pipefail
page="$1/docs/man/zelnettest.1"
text="$(groff -man -Tutf8 -P-cbou -rLL=200n "$page" 2>&1)"
status=0
for shown in '\udcNN.' '\u001b)' '\xNN with' '(\x1B for ESC' '\x0A for'; do
  if ! grep -qF -- "$shown" <<<"$text"; then
    echo "the man page does not show: $shown" >&2
    status=1
  fi
done
exit "$status"
