#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs Tandrel against the simulated Kelvo server.
# Usage: scripts/run.sh             the wizard with the demo scenario (without a display: the
#                                   same flow with the command line)
#        scripts/run.sh ARGS...     tandrel-cli ARGS...
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF >/dev/null
cmake --build "$build" --target tandrel tandrel-cli kelvo-sim
wizard="$build/src/main/tandrel"
cli="$build/src/cli/tandrel-cli"
sim="$build/src/kelvosim/kelvo-sim"
[[ $# -gt 0 ]] && exec "$cli" "$@"

# The demonstration: kelvo-sim serves its built-in demo scenario on loopback; the wizard signs in
# to it, or without a display tandrel-cli lists the products and downloads one into a fresh
# folder. Config.json goes into the demo's own data folder, so the user's settings stay untouched.
demo=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-demo-XXXXXX")
sim_pid=
stop_simulator() {
    if [[ -n "$sim_pid" ]]; then
        kill -INT "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=
    fi
}
trap stop_simulator EXIT

"$sim" >"$demo/kelvo-sim.out" 2>"$demo/kelvo-sim.log" &
sim_pid=$!
for _ in $(seq 100); do
    grep -q '^Ready' "$demo/kelvo-sim.out" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$demo/kelvo-sim.log" >&2; exit 1; }
    sleep 0.1
done
grep -q '^Ready' "$demo/kelvo-sim.out" || { echo "kelvo-sim did not start" >&2; exit 1; }
label() { sed -n "s/^$1: //p" "$demo/kelvo-sim.out"; }
start_url=$(label 'Start session CZ')
ca_file=$(label 'CA file')

# The demo's first login, taken from the scenario file; the password travels in the
# environment, never on the command line.
user=$(grep -o '"userId": *"[^"]*"' scenarios/demo.json | head -n1 | sed 's/.*: *"\(.*\)"/\1/')
password=$(grep -o '"password": *"[^"]*"' scenarios/demo.json | head -n1 | sed 's/.*: *"\(.*\)"/\1/')
export XDG_DATA_HOME="$demo/data"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    # The wizard opens with the demo's user id filled in (a stored login without a password) and
    # a direct connection, as the demo server listens on loopback.
    version_folder=$(sed -n 's/^project(Tandrel VERSION \([0-9]*\)\.\([0-9]*\)\..*/\1.\2/p' CMakeLists.txt |
        awk -F. '{ printf "%d.%02d", $1, $2 }')
    data="$XDG_DATA_HOME/Velmora/Tandrel/CZ/$version_folder"
    mkdir -p "$data" && chmod 700 "$data"
    cat >"$data/Config.json" <<JSON
{"Authorization": {"UserId": "$user", "Password": ""}, "Proxy": {"Routing": {"Kind": "Direct"}}}
JSON
    echo "== tandrel (the wizard) against kelvo-sim (demo scenario) at ${start_url%/installgate/*}"
    echo "   User id: $user   Password: $password"
    echo "   Installations are started from, or saved to, folders you choose; the demo's data stay in $demo"
    "$wizard" --kelvo-url "$start_url" --ca-file "$ca_file"
    exit 0
fi

echo "No display (DISPLAY or WAYLAND_DISPLAY) is available for the wizard; the same flow with the command line:"
echo
export TANDREL_PASSWORD="$password"
server=(--kelvo-url "$start_url" --ca-file "$ca_file" --user "$user")

echo "== kelvo-sim (demo scenario) at ${start_url%/installgate/*}"
echo
echo "== tandrel-cli --user $user products"
"$cli" "${server[@]}" products
echo
target="$demo/Velmora-QT"
echo "== tandrel-cli --user $user download QVX-31-04827 --to $target"
"$cli" "${server[@]}" download QVX-31-04827 --to "$target"
echo
ls -l "$target"
echo
echo "The installation files stay in $target"
