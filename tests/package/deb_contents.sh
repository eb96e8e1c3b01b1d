#!/usr/bin/env bash
# Builds the Debian package from a configured, built build folder into a
# temporary folder and checks that it carries what a Debian user looks for:
# both programs, their man pages gzipped, and the copyright file.
#   deb_contents.sh BUILD_DIR
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=("$out"/zel-network-test_*.deb)
listing="$(dpkg-deb -c "${deb[0]}" | awk '{print $NF}')"

status=0
for path in ./usr/bin/zelnettest ./usr/bin/ZELNetworkTest \
    ./usr/share/man/man1/zelnettest.1.gz \
    ./usr/share/man/man1/ZELNetworkTest.1.gz \
    ./usr/share/doc/zel-network-test/copyright; do
  if ! grep -qxF "$path" <<<"$listing"; then
    echo "missing from the package: $path" >&2
    status=1
  fi
done

# The man pages must be real gzip files that man can read.
dpkg-deb -x "${deb[0]}" "$out/root"
for page in "$out"/root/usr/share/man/man1/*.1.gz; do
  gzip -t "$page"
  if ! zcat "$page" | head -1 | grep -q '^\.TH '; then
    echo "not a man page: $page" >&2
    status=1
  fi
done
grep -q '^License: MIT' "$out/root/usr/share/doc/zel-network-test/copyright" || {
  echo "copyright file names no MIT licence" >&2
  status=1
}
exit "$status"
