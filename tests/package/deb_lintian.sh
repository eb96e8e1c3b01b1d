#!/usr/bin/env bash
# lintian, Debian's own package checker, on the package that build_deb.sh
# made: no tag of any level (error, warning, info, pedantic, experimental)
# may be left. A tag may be overridden in docs/debian/lintian-overrides only
# if it is an info or pedantic one (a remark, not a fault), and only after
# a comment that says why.
#   deb_lintian.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build="$2"
deb=("$build"/package-deb/zel-network-test_*.deb)
overrides="$source_dir/docs/debian/lintian-overrides"

if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (scripts/debian-packages)" >&2
  exit 1
fi
status=0
# lintian warns on standard error that it runs as root; the tags come on
# standard output, one a line, starting with their level's letter.
report="$(lintian --display-level '>=pedantic' --display-experimental \
  --fail-on none "${deb[0]}" 2>/dev/null)"
if grep -E '^[EWIPX]: ' <<<"$report"; then
  echo "lintian reports the tags above on ${deb[0]##*/}" >&2
  status=1
fi

# Each override follows the comment that gives its reason (or another
# override under the same comment), and overrides a remark, not a fault.
reason=0
while IFS= read -r line; do
  case "$line" in
    "#"*) reason=1 ;;
    "") reason=0 ;;
    *)
      ((reason)) || { echo "override without a reason: $line" >&2; status=1; }
      tag="$(awk '{print $2}' <<<"$line")"
      level="$(lintian-explain-tags "$tag" | sed -n 's/^N: *Visibility: //p')"
      if [[ "$level" != info && "$level" != pedantic ]]; then
        echo "override of a tag of level '$level': $line" >&2
        status=1
      fi
      ;;
  esac
done < <([[ -f "$overrides" ]] && cat "$overrides")
if ((status == 0)); then
  echo "lintian: no tag on ${deb[0]##*/}"
fi
exit "$status"
