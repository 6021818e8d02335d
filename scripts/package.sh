#!/usr/bin/env bash
# Builds the two Debian packages in Release with Debian's hardening flags:
# build/package/tandrel-cli_<version>_amd64.deb (the command line, no desktop needed) and
# build/package/tandrel_<version>_amd64.deb (the wizard, depends on the first). Then checks them
# as the package test does, hardening included, and lists what lintian says.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF -DTANDREL_HARDENING=ON >/dev/null
cmake --build "$build"
(cd "$build" && cpack --config CPackConfig.cmake)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
debs=("$build/tandrel-cli_${version}_amd64.deb" "$build/tandrel_${version}_amd64.deb")
echo
echo "== lintian --pedantic -I ${debs[*]}"
lintian --pedantic -I --tag-display-limit 0 "${debs[@]}" && echo "lintian: no errors"
echo
echo "== package check"
tests/packaging/check_package.sh deb "$PWD/$build" "$PWD" "$PWD/$build/src/kelvosim/kelvo-sim" "$PWD/scenarios/demo.json"
echo
echo "Install the wizard and the command line: sudo apt install ./${debs[0]} ./${debs[1]}"
echo "or the command line alone:               sudo apt install ./${debs[0]}"
