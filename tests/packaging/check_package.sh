#!/usr/bin/env bash
# Checks what a customer's machine gets:
#   check_package.sh install-tree BUILD SOURCE           cmake --install into a temporary DESTDIR
#   check_package.sh deb BUILD SOURCE KELVO_SIM DEMO      the CPack packages, unpacked and run
# A build with TANDREL_HARDENING (Release, scripts/package.sh) must also carry Debian's hardening
# in both programs; a Debug build has none, so that part is left out there and says so.
set -euo pipefail

mode=$1 build=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-package-XXXXXX")
sim_pid=
cleanup() {
    [[ -n "$sim_pid" ]] && kill -INT "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

app=cz.velmora.Tandrel
# The files of each package, exactly these; the wizard's documentation folder is a link to the
# command line's.
cli_files=(
    usr/bin/tandrel-cli
    usr/share/man/man1/tandrel-cli.1.gz
    usr/share/man/cs/man1/tandrel-cli.1.gz
    usr/share/doc/tandrel-cli/copyright
    usr/share/doc/tandrel-cli/changelog.gz
)
wizard_files=(
    usr/bin/tandrel
    usr/share/applications/$app.desktop
    usr/share/icons/hicolor/scalable/apps/$app.svg
    usr/share/icons/hicolor/48x48/apps/$app.png
    usr/share/icons/hicolor/256x256/apps/$app.png
    usr/share/metainfo/$app.metainfo.xml
    usr/share/man/man1/tandrel.1.gz
    usr/share/man/cs/man1/tandrel.1.gz
    usr/share/doc/tandrel
)

# Every file and link below ROOT, one a line, sorted.
listing() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }
same_list() { # LABEL ACTUAL_LISTING EXPECTED...
    local label=$1 actual=$2 expected
    shift 2
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    [[ "$actual" == "$expected" ]] ||
        fail "$label: unexpected $(comm -23 <(echo "$actual") <(echo "$expected") | xargs)," \
            "missing $(comm -13 <(echo "$actual") <(echo "$expected") | xargs)"
}

# The exit codes of the command line, from its source.
exit_codes=$(sed -n 's/^ *ec[A-Za-z]* = \([0-9]*\),.*/\1/p' "$source/src/cli/CliFormat.h")
[[ $(wc -l <<<"$exit_codes") -ge 5 ]] || fail "no exit codes read from CliFormat.h: $exit_codes"

# A manual page read by man as a user would: no warnings, the named sections, and for the
# command line every exit code the program has.
check_page() { # FILE EXIT_SECTION PASSWORDS_SECTION CLI_PAGE
    local file=$1 exits=$2 passwords=$3 cli=$4 text warnings
    text="$work/page.txt"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >"$text") ||
        fail "man $file"
    [[ -z "$warnings" ]] || fail "man $file warns: $warnings"
    for section in "$exits" "$passwords"; do
        grep -qx "$section" "$text" || fail "$file has no section $section"
    done
    grep -q "Config.json" "$text" || fail "$file does not name Config.json"
    if $cli; then
        local listed
        listed=$(sed -n "/^$exits\$/,/^[^ ]/p" "$text" | sed -n 's/^       \([0-9]\{1,3\}\)\( .*\)\{0,1\}$/\1/p')
        for code in $exit_codes; do
            grep -qx "$code" <<<"$listed" || fail "$file does not list exit code $code (lists: $(xargs <<<"$listed"))"
        done
        # The text as one line, words that man broke at the line's end joined again.
        local flat
        flat=$(sed -z 's/\xe2\x80\x90\n *//g; s/[[:space:]]\+/ /g' "$text")
        for word in https_proxy no_proxy gsettings PAC WPAD "Secret Service"; do
            grep -qF "$word" <<<"$flat" || fail "$file does not say how the proxy is chosen or the passwords kept ($word)"
        done
    fi
}

# The files, exactly these, each checked by its own validator.
check_tree() {
    local root=$1
    same_list "installed tree" "$(listing "$root")" "${cli_files[@]}" "${wizard_files[@]}"
    [[ -x "$root/usr/bin/tandrel" && -x "$root/usr/bin/tandrel-cli" ]] || fail "programs not executable"
    [[ $(readlink "$root/usr/share/doc/tandrel") == tandrel-cli ]] || fail "usr/share/doc/tandrel is no link to tandrel-cli"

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
        local cli=false
        [[ $page == tandrel-cli ]] && cli=true
        check_page "$root/usr/share/man/man1/$page.1.gz" "EXIT STATUS" PASSWORDS $cli
        check_page "$root/usr/share/man/cs/man1/$page.1.gz" "NÁVRATOVÝ KÓD" HESLA $cli
    done
}

# The package names a Depends or Recommends field lists, one a line (alternatives included).
field_packages() { tr ',|' '\n\n' <<<"$1" | sed 's/([^)]*)//; s/:any//; s/^ *//; s/ *$//' | grep -v '^$' || true; }

hardened=false
grep -qx 'TANDREL_HARDENING:BOOL=ON' "$build/CMakeCache.txt" && hardened=true

# The programs carry what Debian's hardening flags give: a read-only relocation table bound at
# start, position independence, the stack protector and the fortified C library calls.
check_hardening() { # BINARY
    local binary=$1 headers dynamic symbols
    headers=$(readelf --wide --file-header --program-headers "$binary")
    dynamic=$(readelf --wide --dynamic "$binary")
    symbols=$(readelf --wide --dyn-syms "$binary")
    grep -q 'GNU_RELRO' <<<"$headers" || fail "$binary: no RELRO"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$binary: no BIND_NOW"
    grep -Eq 'Type: +DYN' <<<"$headers" && grep -q '\(FLAGS_1\).*PIE' <<<"$dynamic" || fail "$binary: not PIE"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$binary: no stack protector"
    grep -Eq '__[a-z_]+_chk(@|$| )' <<<"$symbols" || fail "$binary: no fortified calls"
}

case "$mode" in
install-tree)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
    check_tree "$work/root"
    ;;
deb)
    sim=$4 demo=$5
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
        { cat "$work/cpack.log" >&2; fail "cpack"; }
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    cli_deb="$work/out/tandrel-cli_${version}_amd64.deb"
    wizard_deb="$work/out/tandrel_${version}_amd64.deb"
    for deb in "$cli_deb" "$wizard_deb"; do
        [[ -f "$deb" ]] || fail "no $deb: $(ls "$work/out")"
    done

    # Each package's files, each file in one package only.
    for package in cli wizard; do
        deb="$work/out/$([[ $package == cli ]] && echo tandrel-cli || echo tandrel)_${version}_amd64.deb"
        dpkg-deb -x "$deb" "$work/$package"
        files_var="${package}_files[@]"
        same_list "package $(basename "$deb")" "$(listing "$work/$package")" "${!files_var}"
    done

    for deb in "$cli_deb" "$wizard_deb"; do
        package=$(basename "$deb" "_${version}_amd64.deb")
        fields=$(dpkg-deb --field "$deb" Package Version Architecture Maintainer Section Source)
        for want in "Package: $package" "Version: $version" "Architecture: amd64" \
            "Maintainer: Tandrel <tandrel@velmora.example>" "Section: net" "Source: tandrel"; do
            grep -qxF "$want" <<<"$fields" || fail "$package: control field '$want' missing in: $fields"
        done
    done
    # The run-time dependencies come from the binaries themselves; the command line's reach no
    # graphical library, not even through the packages they depend on.
    cli_depends=$(dpkg-deb --field "$cli_deb" Depends)
    cli_recommends=$(dpkg-deb --field "$cli_deb" Recommends)
    for package in libqt6core6 libcurl4 libssl3 ca-certificates libsecret-1-0 libproxy1v5; do
        field_packages "$cli_depends" | grep -qx "$package" || fail "tandrel-cli Depends lacks $package: $cli_depends"
    done
    field_packages "$cli_recommends" | grep -qx libglib2.0-bin || fail "tandrel-cli does not recommend gsettings"
    needed=$(readelf --dynamic "$work/cli/usr/bin/tandrel-cli" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
    if grep -E 'Qt6(Gui|Widgets|DBus)|libX|libGL|wayland' <<<"$needed"; then fail "tandrel-cli links a graphical library"; fi
    # The keyring's and the automatic proxy configuration's libraries (with GIO) are opened when a
    # run needs them: linked, they would be loaded and relocated at every start of a command.
    if grep -E 'libsecret|libproxy|libgio' <<<"$needed"; then fail "tandrel-cli links a library it opens late"; fi
    # apt's own view of the whole closure; packages apt does not know are left to dpkg-shlibdeps.
    closure=$(field_packages "$cli_depends"$'\n'"$cli_recommends" |
        xargs apt-cache depends --recurse --no-suggests --no-conflicts --no-breaks --no-replaces \
            --no-enhances --no-recommends 2>/dev/null | grep -v '^ ' | LC_ALL=C sort -u) || true
    grep -qx libqt6core6 <<<"$closure" || fail "apt-cache gave no dependency closure: $closure"
    if grep -Ex 'libqt6(gui|widgets|dbus)6|libx11-6|libgl1|libwayland-client0' <<<"$closure"; then
        fail "tandrel-cli pulls the graphical stack"
    fi
    wizard_depends=$(dpkg-deb --field "$wizard_deb" Depends)
    grep -qF "tandrel-cli (= $version)" <<<"$wizard_depends" || fail "tandrel does not depend on tandrel-cli $version: $wizard_depends"
    for package in libqt6widgets6 xdg-utils; do
        field_packages "$wizard_depends" | grep -qx "$package" || fail "tandrel Depends lacks $package: $wizard_depends"
    done
    field_packages "$(dpkg-deb --field "$wizard_deb" Recommends)" | grep -qx libglib2.0-bin ||
        fail "tandrel does not recommend gsettings"

    # lintian, pedantic and with its informational tags: no errors or warnings, nothing about the
    # manual pages, and in a hardened build nothing about hardening. The rest is listed.
    lintian_out=$(lintian --pedantic -I --tag-display-limit 0 "$cli_deb" "$wizard_deb" 2>&1 |
        grep -v 'running with root privileges' || true)
    [[ -n "$lintian_out" ]] && echo "$lintian_out"
    if grep -E '^[EW]: |: manpage-' <<<"$lintian_out" >/dev/null; then fail "lintian reports errors, warnings or manual page faults"; fi
    if $hardened; then
        if grep -q ': hardening-' <<<"$lintian_out"; then fail "lintian finds the programs unhardened"; fi
        check_hardening "$work/cli/usr/bin/tandrel-cli"
        check_hardening "$work/wizard/usr/bin/tandrel"
    else
        echo "Hardening not checked: this build has TANDREL_HARDENING off (scripts/package.sh checks it)"
    fi

    # Both packages together make the installed tree.
    cp -a "$work/cli/." "$work/root"
    cp -a "$work/wizard/." "$work/root"
    check_tree "$work/root"

    # The unpacked programs: the wizard answers without a display, the command line works against
    # the simulated server.
    cli="$work/root/usr/bin/tandrel-cli"
    "$cli" --version | grep -qF "${version%.*}" || fail "tandrel-cli --version: $("$cli" --version)"
    env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/tandrel" --version | grep -qF "${version%.*}" ||
        fail "tandrel --version"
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
