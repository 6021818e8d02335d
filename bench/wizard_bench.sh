#!/usr/bin/env bash
# The wizard's responsiveness, in Release on a virtual X display (Xvfb):
# 1. start-up: from the moment the process is started until the window's first page is painted
#    (goal: under 300 ms). The time of the paint is Qt's own: its widget painting log reports
#    each flush of a window to the display with the monotonic clock ("%{time boot}"), which the
#    launcher reads before it starts the process. Median and maximum of RUNS starts.
# 2. the longest stall of the main thread's event loop while a 256 MiB product downloads in the
#    real window (bench/WizardStallBench.cpp; goal: under 50 ms).
# Usage: bench/wizard_bench.sh [RUNS]      (default 15; builds the Release binaries)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-15}
build=build/release
scripts/deps.sh --bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF -DTANDREL_BENCH=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$build" --target tandrel wizard_stall_bench -- -j2 >/dev/null

if [[ -z "${TANDREL_BENCH_ON_DISPLAY:-}" ]]; then
    # Everything below runs on its own virtual display.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env TANDREL_BENCH_ON_DISPLAY=1 "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-wizard-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$build/src/main/tandrel" "$runs" "$work" <<'PY'
import os, statistics, subprocess, sys, time

program, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
env = dict(os.environ,
           XDG_DATA_HOME=os.path.join(work, "data"),
           QT_LOGGING_RULES="qt.widgets.painting.info=true",
           QT_MESSAGE_PATTERN="%{time boot} %{message}")
times = []
for _ in range(runs + 1):  # the first start warms the disk cache and is not counted
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    painted = None
    for line in process.stderr:
        if "Flushing" in line:
            painted = float(line.split()[0])
            break
    process.kill()
    process.wait()
    if painted is None:
        sys.exit("the window was never painted")
    times.append((painted - started) * 1000)
times = times[1:]
print(f"start-up to the first page painted, {runs} starts: median {statistics.median(times):.0f} ms, "
      f"maximum {max(times):.0f} ms (goal: under 300 ms)")
PY

"$build/bench/wizard_stall_bench" 256 3
