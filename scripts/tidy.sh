#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source of src/ in the compile database
# of BUILD_DIR, two at a time per core; prints each finding once and exits with 1 on any.
# Usage: scripts/tidy.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/tidy.sh BUILD_DIR}
# Generated sources (moc, the version block) must exist before they are read.
cmake --build "$build"
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
git ls-files -z 'src/*.cpp' |
    xargs -0 -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet --use-color=false >"$log" 2>&1 || true
findings=$(grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$log" | sort -u || true)
if [[ -n "$findings" ]]; then
    echo "$findings"
    echo "clang-tidy: $(wc -l <<<"$findings") findings" >&2
    exit 1
fi
if grep -qE 'error: |Error ' "$log"; then
    cat "$log" >&2
    exit 1
fi
echo "clang-tidy: no findings"
