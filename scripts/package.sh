#!/usr/bin/env bash
# Builds the Debian package in Release: build/package/tandrel_<version>_amd64.deb, then lists
# what lintian says about it.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack --config CPackConfig.cmake)
deb=$(ls -t "$build"/tandrel_*_amd64.deb | head -n1)
echo
echo "== lintian $deb"
lintian --tag-display-limit 0 "$deb" && echo "lintian: no errors"
echo
echo "Install it with: sudo apt install ./$deb"
