#!/usr/bin/env bash
# Builds the Debian package as a packager does (the preset "deb": the
# programs alone, with Debian's hardening flags) in a build folder of its
# own, and leaves the .deb for the package tests.
#   build_deb.sh SOURCE_DIR BUILD_DIR
# The package's build folder is BUILD_DIR/package-tree, the .deb lands in
# BUILD_DIR/package-deb; the build uses the compiler launcher (ccache) that
# BUILD_DIR was configured with.
set -euo pipefail
source_dir="$1"
build="$2"
tree="$build/package-tree"
out="$build/package-deb"

launcher="$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' \
  "$build/CMakeCache.txt")"
rm -rf "$out"
mkdir -p "$out"
log="$out/build.log"
# The output only when a step fails.
step() {
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $*" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
}
(cd "$source_dir" && step cmake --preset deb -B "$tree" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
step cmake --build "$tree" -j 2
step cpack --config "$tree/CPackConfig.cmake" -G DEB -B "$out"
ls "$out"/zel-network-test_*.deb
