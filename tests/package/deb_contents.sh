#!/usr/bin/env bash
# Checks that the Debian package (made by build_deb.sh) carries what a
# Debian user looks for: both programs, their man pages gzipped, the
# copyright file and the changelog of this version, the monitoring
# examples, and a dependency on everything the window needs to start.
#   deb_contents.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build="$2"
tree="$build/package-tree"
deb=("$build"/package-deb/zel-network-test_*.deb)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
listing="$(dpkg-deb -c "${deb[0]}" | awk '{print $NF}')"

status=0
fail() {
  echo "$*" >&2
  status=1
}
# The package's build folder built the programs and no test suite.
if [[ -e "$tree/tests" ]]; then
  fail "the package's build folder built the tests: $tree/tests"
fi
doc=./usr/share/doc/zel-network-test
for path in ./usr/bin/zelnettest ./usr/bin/ZELNetworkTest \
    ./usr/share/man/man1/zelnettest.1.gz \
    ./usr/share/man/man1/ZELNetworkTest.1.gz \
    "$doc/copyright" "$doc/changelog.gz" \
    "$doc/examples/zelnettest-alerts.yml" \
    "$doc/examples/zelnettest-verify@.service" \
    "$doc/examples/zelnettest-verify@.timer"; do
  if ! grep -qxF "$path" <<<"$listing"; then
    fail "missing from the package: $path"
  fi
done

# Qt's platform plugins, which the window loads at start, besides the
# libraries the programs link.
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for package in qt6-qpa-plugins libqt6widgets6 libc6; do
  if ! grep -qE "(^|, )$package( |,|$)" <<<"$depends"; then
    fail "the package does not depend on $package: $depends"
  fi
done

# The man pages must be real gzip files that man can read.
dpkg-deb -x "${deb[0]}" "$out/root"
for page in "$out"/root/usr/share/man/man1/*.1.gz; do
  gzip -t "$page"
  if ! zcat "$page" | head -1 | grep -q '^\.TH '; then
    fail "not a man page: $page"
  fi
done
grep -q '^License: MIT' "$out/root/$doc/copyright" ||
  fail "copyright file names no MIT licence"

# The changelog's newest entry is this version, and the package is
# maintained by the address that signs it.
zcat "$out/root/$doc/changelog.gz" >"$out/changelog"
for field in Version Maintainer; do
  logged="$(dpkg-parsechangelog -l "$out/changelog" -S "$field")"
  packaged="$(dpkg-deb -f "${deb[0]}" "$field")"
  if [[ "$logged" != "$packaged" ]]; then
    fail "changelog's $field '$logged', the package's '$packaged'"
  fi
done
cmp -s "$out/changelog" "$source_dir/docs/debian/changelog" ||
  fail "the packaged changelog is not docs/debian/changelog"
exit "$status"
