#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source of src/
# in the compile database of BUILD_DIR; exits with 1 on any finding.
# Usage: scripts/tidy.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/tidy.sh BUILD_DIR}
# Generated sources (moc, the version block) must exist before they are read.
cmake --build "$build"
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# run-clang-tidy exits 0 even when a check fires in some versions: read its output as well.
status=0
"$runner" -quiet -p "$build" -j "$(nproc)" "$PWD/src/" >"$log" 2>&1 || status=$?
if [[ $status -ne 0 ]] || grep -qE ': (warning|error): ' "$log"; then
    grep -E ': (warning|error): ' "$log" | sort -u
    echo "clang-tidy: findings above" >&2
    exit 1
fi
echo "clang-tidy: no findings"
