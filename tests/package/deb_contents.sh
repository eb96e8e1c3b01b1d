#!/usr/bin/env bash
# Builds the Debian package as a packager does, in a build folder of its own
# configured without the tests, and checks that it carries what a Debian
# user looks for: both programs, their man pages gzipped, the copyright
# file, the monitoring examples, and a dependency on everything the window
# needs to start.
#   deb_contents.sh SOURCE_DIR BUILD_DIR
# The package's build folder is BUILD_DIR/package-tree; it uses the compiler
# launcher (ccache) that BUILD_DIR was configured with.
set -euo pipefail
source_dir="$1"
build="$2"
tree="$build/package-tree"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

launcher="$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' \
  "$build/CMakeCache.txt")"
cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEL_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
cmake --build "$tree" -j 2 >/dev/null
cpack --config "$tree/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=("$out"/zel-network-test_*.deb)
listing="$(dpkg-deb -c "${deb[0]}" | awk '{print $NF}')"

status=0
# The package's build folder built the programs and no test suite.
if [[ -e "$tree/tests" ]]; then
  echo "the package's build folder built the tests: $tree/tests" >&2
  status=1
fi
for path in ./usr/bin/zelnettest ./usr/bin/ZELNetworkTest \
    ./usr/share/man/man1/zelnettest.1.gz \
    ./usr/share/man/man1/ZELNetworkTest.1.gz \
    ./usr/share/doc/zel-network-test/copyright \
    ./usr/share/doc/zel-network-test/examples/zelnettest-alerts.yml \
    ./usr/share/doc/zel-network-test/examples/zelnettest-verify@.service \
    ./usr/share/doc/zel-network-test/examples/zelnettest-verify@.timer; do
  if ! grep -qxF "$path" <<<"$listing"; then
    echo "missing from the package: $path" >&2
    status=1
  fi
done

# Qt's platform plugins, which the window loads at start, besides the
# libraries the programs link.
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for package in qt6-qpa-plugins libqt6widgets6 libc6; do
  if ! grep -qE "(^|, )$package( |,|$)" <<<"$depends"; then
    echo "the package does not depend on $package: $depends" >&2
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
