#!/usr/bin/env bash
# tandrel-cli against curl on an emulated wide-area link: the same requests against kelvo-sim,
# on loopback inside a private network namespace. The kernel has no netem, so the link is emulated
# in user space: an iptables NFQUEUE rule on lo hands every packet to bench/wandelay.c, which lets
# it go after its serialisation at the link's rate (a drop-tail buffer of 100 ms of link time) and
# a one-way delay. Both directions pass lo's PREROUTING once, so the round trip is twice the delay.
#
# Profiles (round trip / rate): lan 1 ms / 1 Gbit/s, wan40 40 ms / 100 Mbit/s, wan120 120 ms /
# 20 Mbit/s. Compared, interleaved and in alternating order, ROUNDS times each:
#   products: tandrel-cli products | curl: session start and product list in one invocation
#   download: tandrel-cli download of the demo product (three files, 45.4 MB) | curl: the same
#             six requests in one invocation
# Each run's TCP connections (SYNs at the server's port) and TLS handshakes (kelvo-sim's log: full
# or resumed) are counted. One more download of each, captured with tcpdump, gives the time from
# the preparation's reply to the first byte of the first file at the client, in round trips.
# Prints the medians, the ratios tandrel-cli / curl (goals on both slow profiles: products <= 1.05,
# download <= 1.02; first byte within 1.2 round trips of the preparation's reply).
#
# Usage (as root; takes some minutes): bench/wan_bench.sh [ROUNDS]      (default 5)
# PROFILES="lan wan40 wan120" chooses profiles; results stay in build/release/wan-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) -eq 0 ]] || { echo "wan_bench.sh needs root (a network namespace and iptables)" >&2; exit 1; }

rounds=${1:-5}
profiles=${PROFILES:-"lan wan40 wan120"}
declare -A delay_us=([lan]=500 [wan40]=20000 [wan120]=60000) rate_mbit=([lan]=1000 [wan40]=100 [wan120]=20)
build=build/release
scripts/deps.sh --bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target tandrel-cli kelvo-sim -- -j2 >/dev/null
cli=$PWD/$build/src/cli/tandrel-cli
sim=$PWD/$build/src/kelvosim/kelvo-sim
work=$PWD/$build/wan-bench
rm -rf "$work"
mkdir -p "$work/home"
gcc -O2 -Wall -o "$work/wandelay" bench/wandelay.c -lnetfilter_queue -lnfnetlink

ns=tandrel-wan-$$
port=8443
nsx() { ip netns exec "$ns" "$@"; } # in the background only as "ip netns exec", whose pid is the program's
sim_pid= delay_pid=
finish() {
    [[ -n "$delay_pid" ]] && { kill "$delay_pid" 2>/dev/null || true; wait "$delay_pid" 2>/dev/null || true; }
    [[ -n "$sim_pid" ]] && { kill -INT "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
    ip netns del "$ns" 2>/dev/null || true
}
trap finish EXIT

ip netns add "$ns"
nsx ip link set lo up
nsx ip link set lo mtu 1500                     # a wide-area path's MTU instead of lo's 64 KiB
nsx sysctl -q -w net.ipv4.tcp_no_metrics_save=1  # no congestion window kept between runs
# A rule without a target only counts: the SYNs to the server. Then the queue to the emulator.
nsx iptables-legacy -t raw -A PREROUTING -i lo -p tcp --dport $port --syn
nsx iptables-legacy -t raw -A PREROUTING -i lo -j NFQUEUE --queue-num 0 --queue-bypass
syns() { nsx iptables-legacy -t raw -L PREROUTING -v -x -n | awk 'NR == 3 { print $1 }'; }

ip netns exec "$ns" "$sim" --port $port --cert-dir "$work/certs" >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 100); do
    grep -q '^Ready' "$work/sim.out" 2>/dev/null && break
    sleep 0.1
done
grep -q '^Ready' "$work/sim.out" || { cat "$work/sim.log" >&2; exit 1; }
label() { sed -n "s/^$1: //p" "$work/sim.out"; }
start_url=$(label 'Start session CZ')
api=$(label 'API address')
ca=$(label 'CA file')
files=$(label 'Kelvo simulator')/files/QVX-31-04827
# curl gets the trust tandrel-cli works with, read the same way: the simulator's CA as a file and
# the system's roots from the hashed folder, where only the issuers a verification needs are read.
trust=(--cacert "$ca" --capath /etc/ssl/certs)
client='{"Version":"1.01.000.0630","Language":"CZ"}'
login='{"UserId":"horak.ucetni","Password":"Jarni-Tani-2025"}'
printf '{"Client":%s,"SourceKelvo":"CZ"}' "$client" >"$work/start.json"
printf '{"Client":%s,"Authorization":%s}' "$client" "$login" >"$work/products.json"
printf '{"Client":%s,"Authorization":%s,"LicenseNumber":"QVX-31-04827"}' "$client" "$login" >"$work/prepare.json"
json=("${trust[@]}" -H 'Content-Type: application/json; charset=utf-8')
export HOME=$work/home XDG_DATA_HOME=$work/data TMPDIR=$work/tmp TANDREL_PASSWORD=Jarni-Tani-2025
mkdir -p "$TMPDIR"
cli_args=(--kelvo-url "$start_url" --ca-file "$ca" --user horak.ucetni --proxy direct)

run() { # TOOL FOLDER
    local out=$2
    case $1 in
    cli_products) nsx "$cli" "${cli_args[@]}" products >"$out/out" 2>"$out/err" ;;
    curl_products) nsx curl -sS --fail "${json[@]}" --data-binary @"$work/start.json" -o "$out/s.json" "$start_url" \
        --next -sS --fail "${json[@]}" --data-binary @"$work/products.json" -o "$out/p.json" "$api/GetProducts" ;;
    cli_download) nsx "$cli" "${cli_args[@]}" download QVX-31-04827 --to "$out/files" >"$out/out" 2>"$out/err" ;;
    curl_download) nsx curl -sS --fail "${json[@]}" --data-binary @"$work/start.json" -o "$out/s.json" "$start_url" \
        --next -sS --fail "${json[@]}" --data-binary @"$work/products.json" -o "$out/p.json" "$api/GetProducts" \
        --next -sS --fail "${json[@]}" --data-binary @"$work/prepare.json" -o "$out/d.json" "$api/PrepareProductDownload" \
        --next -sS --fail "${trust[@]}" -o "$out/setup.exe" -o "$out/data1.cab" -o "$out/info.txt" \
        "$files/setup.exe" "$files/data1.cab" "$files/info.txt" ;;
    esac
}
handshakes() { grep -c "opened ($1" "$work/sim.log" || true; }
measure() { # PROFILE ROUND TOOL
    local out begin end full resumed
    out=$(mktemp -d "$work/run-XXXXXX")
    nsx iptables-legacy -t raw -Z PREROUTING
    full=$(handshakes full) resumed=$(handshakes "TLS session resumed")
    begin=$(date +%s%N)
    run "$3" "$out" || { echo "$3 failed in profile $1" >&2; exit 1; }
    end=$(date +%s%N)
    sleep 0.2 # the server logs a handshake as it completes, the client may be quicker
    echo "$1 $2 $3 $(((end - begin) / 1000)) $(syns) $(($(handshakes full) - full)) \
$(($(handshakes "TLS session resumed") - resumed))" >>"$work/times.txt"
    rm -rf "$out"
}

for profile in $profiles; do
    rate=${rate_mbit[$profile]}
    ip netns exec "$ns" "$work/wandelay" 0 "${delay_us[$profile]}" "$rate" $((rate * 1000000 / 8 / 10)) 2>"$work/wandelay-$profile.log" &
    delay_pid=$!
    sleep 0.5
    kill -0 "$delay_pid" || { cat "$work/wandelay-$profile.log" >&2; exit 1; }
    echo "== $profile: round trip $((delay_us[$profile] * 2 / 1000)) ms, $rate Mbit/s: $(nsx curl -s \
"${trust[@]}" -o /dev/null -w 'TCP connected %{time_connect} s, TLS %{time_appconnect} s' "$files/info.txt")"
    for round in $(seq "$rounds"); do
        order="cli_products curl_products cli_download curl_download"
        ((round % 2)) || order="curl_download cli_download curl_products cli_products"
        for tool in $order; do measure "$profile" "$round" "$tool"; done
    done
    for tool in cli_download curl_download; do
        ip netns exec "$ns" tcpdump -i lo -s 96 -U -w "$work/$profile-$tool.pcap" "tcp port $port" 2>/dev/null &
        capture=$!
        sleep 0.5
        measure "$profile" capture "$tool"
        sleep 0.3
        kill -TERM "$capture"
        wait "$capture" 2>/dev/null || true
        echo "$profile $tool $(tcpdump -tt -n -r "$work/$profile-$tool.pcap" 2>/dev/null |
            python3 bench/wan_timeline.py $((delay_us[$profile] * 2 / 1000)))" >>"$work/first-byte.txt"
    done
    kill "$delay_pid"
    wait "$delay_pid" 2>/dev/null || true
    delay_pid=
done

python3 - "$work/times.txt" "$work/first-byte.txt" <<'PY'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    profile, round_, tool, micros, syns, full, resumed = line.split()
    if round_ != "capture":
        runs[(profile, tool)].append((int(micros) / 1e6, int(syns), int(full), int(resumed)))
first_byte = {tuple(line.split()[:2]): " ".join(line.split()[2:]) for line in open(sys.argv[2])}
goals = {"products": 1.05, "download": 1.02}
for profile in dict.fromkeys(p for p, _ in runs):
    print(f"{profile}:")
    for task in ("products", "download"):
        medians = {}
        for who in ("cli", "curl"):
            values = runs[(profile, f"{who}_{task}")]
            medians[who] = statistics.median(v[0] for v in values)
            counts = collections.Counter(v[1:] for v in values).most_common(1)[0][0]
            print(f"  {who:4} {task:8} median {medians[who]:7.3f} s (n={len(values)}, "
                  f"min {min(v[0] for v in values):.3f}, max {max(v[0] for v in values):.3f}); "
                  f"{counts[0]} connection(s), {counts[1]} full + {counts[2]} resumed TLS handshake(s)")
        goal = f" (goal <= {goals[task]})" if profile != "lan" else ""
        print(f"  ratio tandrel-cli / curl, {task}: {medians['cli'] / medians['curl']:.3f}{goal}")
    for who in ("cli", "curl"):
        print(f"  first byte of the first file after the preparation's reply, {who}: "
              f"{first_byte.get((profile, who + '_download'), '-')}")
PY
