#!/usr/bin/env bash
# End-to-end download throughput of tandrel-cli against curl, both over TLS on loopback from
# kelvo-sim, writing to the same disk (a folder under build/release).
#
# tandrel-cli: signs in, prepares, downloads one file of 256 MiB into memory, saves it with
# the installation description into a new folder. curl: fetches the same file's URL into a
# file. Rounds alternate between the two; the script prints the median times, throughputs,
# their ratio (goal: tandrel-cli at least 0.85 of curl) and the peak memory of tandrel-cli.
#
# Usage: bench/cli_download_bench.sh [ROUNDS]     (default 5; builds the Release binaries)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
size=$((256 * 1024 * 1024))
build=build/release
scripts/deps.sh --bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF >/dev/null
cmake --build "$build" --target tandrel-cli kelvo-sim >/dev/null
cli="$build/src/cli/tandrel-cli"
sim="$build/src/kelvosim/kelvo-sim"

work=$(mktemp -d "$PWD/$build/cli-bench-XXXXXX")
sim_pid=
finish() {
    [[ -n "$sim_pid" ]] && { kill -INT "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap finish EXIT

cat >"$work/scenario.json" <<JSON
{
  "companies": [{
    "company": {"Name": "Měření s.r.o.", "IC": "12345678"},
    "logins": [{"userId": "bench", "password": "Bench-Heslo-256"}],
    "products": [{
      "product": {"Name": "Velký program", "Version": "1.0.0.0", "ReleaseDate": "2025-01-01",
                  "LicenseNumber": "BIG-256", "SubscriptionEndDate": "2030-12-31", "SubscriptionValid": true},
      "files": [{"name": "data.bin", "size": $size}]
    }]
  }]
}
JSON

"$sim" --scenario "$work/scenario.json" --cert-dir "$work/certs" >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 100); do
    grep -q '^Ready' "$work/sim.out" && break
    sleep 0.1
done
grep -q '^Ready' "$work/sim.out" || { cat "$work/sim.log" >&2; exit 1; }
label() { sed -n "s/^$1: //p" "$work/sim.out"; }
origin=$(label 'Kelvo simulator')
start_url=$(label 'Start session CZ')
ca_file=$(label 'CA file')
file_url="$origin/files/BIG-256/data.bin"

now() { date +%s%N; }
cli_times=() curl_times=() peak_kib=0
for round in $(seq "$rounds"); do
    target="$work/cli-$round"
    begin=$(now)
    XDG_DATA_HOME="$work/data" TANDREL_PASSWORD=Bench-Heslo-256 /usr/bin/time -f '%M' -o "$work/rss" \
        "$cli" --user bench --kelvo-url "$start_url" --ca-file "$ca_file" download BIG-256 --to "$target" >/dev/null
    cli_times+=($(($(now) - begin)))
    rss=$(tail -n1 "$work/rss")
    ((rss > peak_kib)) && peak_kib=$rss

    begin=$(now)
    curl -sS --fail --cacert "$ca_file" -o "$work/curl.bin" "$file_url"
    curl_times+=($(($(now) - begin)))

    if ((round == 1)); then
        cmp -s "$target/data.bin" "$work/curl.bin" || { echo "the two downloads differ" >&2; exit 1; }
    fi
    rm -rf "$target" "$work/curl.bin"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cli_ns=$(median "${cli_times[@]}")
curl_ns=$(median "${curl_times[@]}")
awk -v cli="$cli_ns" -v curl="$curl_ns" -v size="$size" -v rounds="$rounds" -v peak="$peak_kib" 'BEGIN {
    printf "256 MiB over TLS on loopback, %d rounds each, medians:\n", rounds
    printf "  tandrel-cli download  %6.3f s  %7.1f MB/s\n", cli / 1e9, size / (cli / 1e9) / 1e6
    printf "  curl -o FILE          %6.3f s  %7.1f MB/s\n", curl / 1e9, size / (curl / 1e9) / 1e6
    printf "  ratio (tandrel-cli / curl throughput): %.3f (goal >= 0.85)\n", curl / cli
    printf "  peak memory of tandrel-cli: %.1f MiB (maximum resident set)\n", peak / 1024
}'
