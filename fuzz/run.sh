#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a given time, then prints per target the
# executions, the time, the coverage (cov/ft) and the findings.
# Usage: fuzz/run.sh SECONDS [TARGET...]   (targets by name: products, config, start_session, ...;
#                                           all targets when none is named)
# Environment:
#   FUZZ_BUILD_DIR  the clang build (default build/fuzz; configured when missing)
#   FUZZ_JOBS       targets run at the same time (default 1)
#   FUZZ_RUNS       stop a target after this many executions as well (default: time only)
#   FUZZ_NICE       niceness of the fuzzers (default 19: they share the machine)
# New inputs are kept in $FUZZ_BUILD_DIR/fuzz-corpus/<target>, findings in
# $FUZZ_BUILD_DIR/fuzz-findings/<target>, each target's output in $FUZZ_BUILD_DIR/fuzz-logs/.
# The exit code is 1 when any target found something in this run.
set -euo pipefail

usage() {
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
[[ $# -ge 1 && "$1" =~ ^[0-9]+$ ]] || usage
seconds=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
jobs=${FUZZ_JOBS:-1}
niceness=${FUZZ_NICE:-19}
all=(products config start_session prepare_download error_envelope proxy_definitions version_info)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all[@]}")
for target in "${targets[@]}"; do
    [[ " ${all[*]} " == *" $target "* ]] || { echo "Unknown target: $target (known: ${all[*]})" >&2; exit 2; }
done

if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTANDREL_FUZZ=ON -DTANDREL_TESTS=OFF \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
fi
CCACHE_BASEDIR=$root ninja -C "$build" -j2 "${targets[@]/#/fuzz_}"

# Runs one target; its summary line goes to $build/fuzz-logs/<target>.summary.
run_target() {
    local target=$1
    local corpus=$build/fuzz-corpus/$target findings=$build/fuzz-findings/$target
    local log=$build/fuzz-logs/$target.log
    mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
    local options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048
                   -artifact_prefix="$findings/")
    [[ -f "$root/fuzz/$target.dict" ]] && options+=(-dict="$root/fuzz/$target.dict")
    [[ -n "${FUZZ_RUNS:-}" ]] && options+=(-runs="$FUZZ_RUNS")
    local start end
    start=$(date +%s)
    # Qt prints warnings for some damaged inputs; the offscreen platform keeps it off any display.
    QT_QPA_PLATFORM=offscreen nice -n "$niceness" "$build/fuzz/fuzz_$target" "${options[@]}" \
        "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || true
    end=$(date +%s)
    local executions coverage features found
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    # Slow units are not counted: on a shared machine they mostly measure the other processes.
    found=$(find "$findings" -type f -newermt "@$start" \( -name 'crash-*' -o -name 'leak-*' \
        -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    printf '%-18s %12s %8s %7s %7s %8s %9s\n' "$target" "${executions:-?}" "$((end - start))" \
        "${coverage:-?}" "${features:-?}" "$(find "$corpus" -type f | wc -l)" "$found" \
        >"$build/fuzz-logs/$target.summary"
}

running=0
for target in "${targets[@]}"; do
    run_target "$target" &
    running=$((running + 1))
    if [[ $running -ge $jobs ]]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

printf '%-18s %12s %8s %7s %7s %8s %9s\n' target executions seconds cov ft corpus findings
status=0
for target in "${targets[@]}"; do
    summary=$(cat "$build/fuzz-logs/$target.summary")
    echo "$summary"
    if [[ $(awk '{print $NF}' <<<"$summary") != 0 ]]; then
        status=1
        echo "  see $build/fuzz-logs/$target.log and $build/fuzz-findings/$target/"
    fi
done
exit $status
