#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
# Usage: scripts/test.sh [--sanitize | --tsan] [ctest arguments...]
# Without arguments it is what CI runs: after the suite, clang-tidy over src/, then the tests without
# widgets built with AddressSanitizer and UndefinedBehaviorSanitizer, and built with
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

everything=false
[[ $# -eq 0 ]] && everything=true

# The tests start programs from a process that already has threads. Qt and libdbus come
# uninstrumented from the system: what they do inside is not checked, and the suppressions name
# the few of their frames whose hand-overs still show.
use_tsan_options() {
    export TSAN_OPTIONS="${TSAN_OPTIONS:-die_after_fork=0 ignore_noninstrumented_modules=1 suppressions=$PWD/scripts/tsan-suppressions.txt}"
}

build=build/test
options=(-DTANDREL_WERROR=ON)
case "${1:-}" in
    --sanitize) build=build/sanitize; options+=(-DTANDREL_SANITIZE=ON); shift ;;
    --tsan) build=build/tsan; options+=(-DTANDREL_TSAN=ON); shift; use_tsan_options ;;
esac

scripts/deps.sh
# Every source as .clang-format lays it out; `cmake --build BUILD --target format` fixes it.
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${options[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if $everything; then
    scripts/tidy.sh "$build"
    cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANDREL_WERROR=ON -DTANDREL_SANITIZE=ON
    cmake --build build/sanitize --target tandrel_core_tests
    ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)" -L core
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANDREL_WERROR=ON -DTANDREL_TSAN=ON
    cmake --build build/tsan --target tandrel_core_tests
    use_tsan_options
    ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" -L core
fi
