#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
# Usage: scripts/test.sh [--sanitize | --tsan] [ctest arguments...]
# With CI=true (as CI runs it) the plain run also runs clang-tidy over the sources and the tests
# without widgets once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/test
options=(-DTANDREL_WERROR=ON)
mode=plain
case "${1:-}" in
    --sanitize) build=build/sanitize; options+=(-DTANDREL_SANITIZE=ON); mode=sanitize; shift ;;
    --tsan)
        build=build/tsan; options+=(-DTANDREL_TSAN=ON); mode=tsan; shift
        # The fixtures start tinyproxy and curl from a process that already has threads.
        export TSAN_OPTIONS="${TSAN_OPTIONS:-die_after_fork=0}" ;;
esac

scripts/deps.sh
# Every source as .clang-format lays it out; `cmake --build BUILD --target format` fixes it.
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${options[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if [[ "${CI:-}" == true && $mode == plain && $# -eq 0 ]]; then
    scripts/tidy.sh "$build"
    sanitize=build/sanitize
    cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANDREL_WERROR=ON -DTANDREL_SANITIZE=ON
    cmake --build "$sanitize" --target tandrel_core_tests
    ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)" -L core
fi
