#!/usr/bin/env bash
# End-to-end download throughput of tandrel-cli against curl, both over TLS on loopback from
# kelvo-sim, writing to the same disk (a folder under build/release).
#
# tandrel-cli: signs in, prepares, downloads one file of 256 MiB into its staging folder (a
# temporary folder on the same disk), saves it with the installation description into a new
# folder (a rename). curl: fetches the same file's URL into a file, trusting the same roots.
# Rounds alternate between the two; the script prints the median times, throughputs, their ratio
# (goal: tandrel-cli at least 0.95 of curl) and the peak memory of tandrel-cli (goal: at most
# 64 MiB). Then tandrel-cli downloads one file of 3 GiB that kelvo-sim generates as it sends it,
# and the script prints its time and peak memory (goal: at most 64 MiB); BIG_GIB=0 skips that run.
#
# Usage: bench/cli_download_bench.sh [ROUNDS]     (default 5; builds the Release binaries)
# CLI_ARGS: more options for every tandrel-cli run, as CLI_ARGS=--checksums (SHA-256 as it streams).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
size=$((256 * 1024 * 1024))
big_gib=${BIG_GIB:-3}
read -r -a cli_args <<<"${CLI_ARGS:-}"
big_size=$((big_gib * 1024 * 1024 * 1024))
build=build/release
scripts/deps.sh --bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target tandrel-cli kelvo-sim -- -j2 >/dev/null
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
    }, {
      "product": {"Name": "Obří program", "Version": "1.0.0.0", "ReleaseDate": "2025-01-01",
                  "LicenseNumber": "BIG-3G", "SubscriptionEndDate": "2030-12-31", "SubscriptionValid": true},
      "files": [{"name": "huge.bin", "size": $big_size}]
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

# The staging folder on the same disk as the target, as the temporary folder usually is.
mkdir -p "$work/tmp"
run_cli() { # LICENCE TARGET: runs tandrel-cli under /usr/bin/time, the peak RSS in KiB into $work/rss
    XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" TANDREL_PASSWORD=Bench-Heslo-256 \
        /usr/bin/time -f '%M' -o "$work/rss" \
        "$cli" --user bench --kelvo-url "$start_url" --ca-file "$ca_file" "${cli_args[@]}" download "$1" \
        --to "$2" >/dev/null
}
# curl gets the trust tandrel-cli works with, read the same way: the simulator's CA as a file and
# the system's roots from the hashed folder, where only the issuers a verification needs are read.
trust=(--cacert "$ca_file" --capath /etc/ssl/certs)
now() { date +%s%N; }
cli_times=() curl_times=() peak_kib=0
for round in $(seq "$rounds"); do
    target="$work/cli-$round"
    begin=$(now)
    run_cli BIG-256 "$target"
    cli_times+=($(($(now) - begin)))
    rss=$(tail -n1 "$work/rss")
    ((rss > peak_kib)) && peak_kib=$rss

    begin=$(now)
    # Under /usr/bin/time as tandrel-cli is, so that both pay for the same extra process.
    /usr/bin/time -o /dev/null curl -sS --fail "${trust[@]}" -o "$work/curl.bin" "$file_url"
    curl_times+=($(($(now) - begin)))

    if ((round == 1)); then
        cmp -s "$target/data.bin" "$work/curl.bin" || { echo "the two downloads differ" >&2; exit 1; }
    fi
    rm -rf "$target" "$work/curl.bin"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cli_ns=$(median "${cli_times[@]}")
curl_ns=$(median "${curl_times[@]}")
awk -v opts="${CLI_ARGS:-none}" -v cli="$cli_ns" -v curl="$curl_ns" -v size="$size" -v rounds="$rounds" -v peak="$peak_kib" 'BEGIN {
    printf "256 MiB over TLS on loopback, %d rounds each, medians (tandrel-cli options: %s):\n", rounds, opts
    printf "  tandrel-cli download  %6.3f s  %7.1f MB/s\n", cli / 1e9, size / (cli / 1e9) / 1e6
    printf "  curl -o FILE          %6.3f s  %7.1f MB/s\n", curl / 1e9, size / (curl / 1e9) / 1e6
    printf "  ratio (tandrel-cli / curl throughput): %.3f (goal >= 0.95)\n", curl / cli
    printf "  peak memory of tandrel-cli: %.1f MiB (maximum resident set; goal <= 64 MiB)\n", peak / 1024
}'
if ((big_gib > 0)); then
    begin=$(now)
    run_cli BIG-3G "$work/big"
    big_ns=$(($(now) - begin))
    actual=$(stat -c %s "$work/big/huge.bin")
    ((actual == big_size)) || { echo "the $big_gib GiB file has $actual bytes" >&2; exit 1; }
    awk -v ns="$big_ns" -v size="$big_size" -v gib="$big_gib" -v rss="$(tail -n1 "$work/rss")" 'BEGIN {
        printf "%d GiB generated on the fly, one run of tandrel-cli download:\n", gib
        printf "  %.1f s  %.1f MB/s, peak memory %.1f MiB (goal <= 64 MiB)\n", ns / 1e9, size / (ns / 1e9) / 1e6, rss / 1024
    }'
    rm -rf "$work/big"
fi
