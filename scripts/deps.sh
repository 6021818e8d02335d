#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
# Usage: scripts/deps.sh [--bench] [--fuzz]
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libcurl4-openssl-dev libssl-dev openssl curl ca-certificates
    nlohmann-json3-dev libfmt-dev libcpp-httplib-dev
    libgtest-dev libgmock-dev
    tinyproxy
    # Stored passwords in the desktop keyring (Secret Service), and a real keyring for its tests.
    # gnome-keyring only installs the daemon: nothing starts it but the tests' own fixture, on
    # their private session bus with a home of their own.
    libsecret-1-dev gnome-keyring
    # A proxy that asks for Digest, NTLM or Negotiate logins; the tests start their own.
    squid
    # The desktop's proxy settings are read with gsettings (and its tests write them with it).
    libglib2.0-bin gsettings-desktop-schemas
    # The desktop's automatic proxy configuration (PAC, WPAD) through libproxy: the library, its
    # JavaScript runner for PAC files and its reader of GNOME's settings.
    libproxy-dev libproxy1-plugin-webkit libproxy1-plugin-gsettings
    # The wizard: Qt's own texts in Czech and Slovak, the fonts its tests and screenshots are
    # measured with, the shell's opener (a run-time dependency) and a session bus for the tests.
    qt6-translations-l10n fonts-dejavu-core xdg-utils dbus
    # The real wizard driven like a user: a virtual X display and its keyboard, and the
    # accessibility bus a screen reader reads it through.
    xvfb xauth xdotool at-spi2-core
    # The checks of scripts/test.sh and CTest: formatting, clang-tidy and the Qt rules.
    clang-format clang-tidy python3
    # The package and the checks of its files: CPack's dependency scan (dpkg-shlibdeps, file),
    # the desktop entry, the AppStream metadata, the manual pages and lintian.
    dpkg-dev file desktop-file-utils appstream man-db lintian
)
for arg in "$@"; do
    case "$arg" in
        # The wide-area benchmark: a network namespace, the NFQUEUE rule and its delay program,
        # and the capture of one round.
        --bench) packages+=(libbenchmark-dev time iproute2 iptables libnetfilter-queue-dev tcpdump bc) ;;
        --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
