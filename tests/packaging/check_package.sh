#!/usr/bin/env bash
# Checks what a customer's machine gets:
#   check_package.sh install-tree BUILD          cmake --install into a temporary DESTDIR
#   check_package.sh deb BUILD KELVO_SIM DEMO    the CPack package, unpacked and run
set -euo pipefail

mode=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-package-XXXXXX")
sim_pid=
cleanup() {
    [[ -n "$sim_pid" ]] && kill -INT "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

app=cz.velmora.Tandrel
expected_files=(
    usr/bin/tandrel
    usr/bin/tandrel-cli
    usr/share/applications/$app.desktop
    usr/share/icons/hicolor/scalable/apps/$app.svg
    usr/share/icons/hicolor/48x48/apps/$app.png
    usr/share/icons/hicolor/256x256/apps/$app.png
    usr/share/metainfo/$app.metainfo.xml
    usr/share/man/man1/tandrel.1.gz
    usr/share/man/man1/tandrel-cli.1.gz
    usr/share/doc/tandrel/copyright
    usr/share/doc/tandrel/changelog.gz
)

# The files, exactly these, each checked by its own validator.
check_tree() {
    local root=$1
    for file in "${expected_files[@]}"; do
        [[ -f "$root/$file" ]] || fail "missing $file"
    done
    local unexpected
    unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort |
        comm -23 - <(printf '%s\n' "${expected_files[@]}" | sort))
    [[ -z "$unexpected" ]] || fail "unexpected files: $unexpected"
    [[ -x "$root/usr/bin/tandrel" && -x "$root/usr/bin/tandrel-cli" ]] || fail "programs not executable"

    desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop entry"
    grep -qx "Icon=$app" "$root/usr/share/applications/$app.desktop" || fail "desktop entry icon"
    appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app.metainfo.xml" ||
        fail "AppStream metadata"
    python3 - "$root/usr/share/icons/hicolor" <<'PY' || fail "icon sizes"
import struct, sys
for size in (48, 256):
    with open(f"{sys.argv[1]}/{size}x{size}/apps/cz.velmora.Tandrel.png", "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", size
    assert struct.unpack(">II", head[16:24]) == (size, size), size
PY
    for page in tandrel tandrel-cli; do
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
            "$root/usr/share/man/man1/$page.1.gz" 2>&1 >"$work/$page.txt") || fail "man $page"
        [[ -z "$warnings" ]] || fail "man $page warns: $warnings"
        grep -q "NÁVRATOVÝ KÓD" "$work/$page.txt" || fail "man $page has no exit codes"
        grep -q "Config.json" "$work/$page.txt" || fail "man $page does not name Config.json"
    done
}

case "$mode" in
install-tree)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
    check_tree "$work/root"
    ;;
deb)
    sim=$3 demo=$4
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
        { cat "$work/cpack.log" >&2; fail "cpack"; }
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    deb="$work/out/tandrel_${version}_amd64.deb"
    [[ -f "$deb" ]] || fail "no $deb: $(ls "$work/out")"

    fields=$(dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends Section)
    for want in "Package: tandrel" "Version: $version" "Architecture: amd64" \
        "Maintainer: Tandrel <tandrel@velmora.example>" "Section: net"; do
        grep -qxF "$want" <<<"$fields" || fail "control field '$want' missing in: $fields"
    done
    # The run-time dependencies come from the binaries themselves.
    for library in libqt6widgets6 libcurl4 libssl3 xdg-utils; do
        grep -q "^Depends:.*\b$library\b" <<<"$fields" || fail "Depends lacks $library: $fields"
    done

    # lintian's errors stop the package; its warnings are listed in the test's output.
    lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
    [[ -n "$lintian_out" ]] && echo "$lintian_out"
    if grep -q '^E: ' <<<"$lintian_out"; then fail "lintian reports errors"; fi

    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root"

    # The unpacked command line against the simulated server.
    cli="$work/root/usr/bin/tandrel-cli"
    "$cli" --version | grep -qF "${version%.*}" || fail "tandrel-cli --version: $("$cli" --version)"
    export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
    mkdir -p "$HOME"
    "$sim" >"$work/sim.out" 2>"$work/sim.log" &
    sim_pid=$!
    for _ in $(seq 200); do
        grep -q '^Ready' "$work/sim.out" && break
        kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log" >&2; fail "kelvo-sim ended"; }
        sleep 0.05
    done
    label() { sed -n "s/^$1: //p" "$work/sim.out"; }
    user=$(grep -o '"userId": *"[^"]*"' "$demo" | head -n1 | sed 's/.*: *"\(.*\)"/\1/')
    TANDREL_PASSWORD=$(grep -o '"password": *"[^"]*"' "$demo" | head -n1 | sed 's/.*: *"\(.*\)"/\1/')
    export TANDREL_PASSWORD
    products=$("$cli" --kelvo-url "$(label 'Start session CZ')" --ca-file "$(label 'CA file')" \
        --proxy direct --user "$user" products) || fail "tandrel-cli products"
    grep -q "QVX-31-04827" <<<"$products" || fail "products without the demo licence: $products"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "OK"
