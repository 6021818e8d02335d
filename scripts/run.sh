#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts Tandrel.
# Usage: scripts/run.sh [program arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF >/dev/null
cmake --build "$build"
exec "$build/src/main/tandrel" "$@"
