#!/usr/bin/env bash
# Installs what the build needs on Debian 12 or 13 and fetches the print typeface.
# Quick when everything is already in place. Nothing is built here.
#   --test   also what only the tests use
#   --bench  also what only the benchmarks use
#   --package  also what building the Debian package uses
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the program. Debian 13's xlsxwriter.pc requires minizip and libcrypto privately,
# and its libxlsxwriter-dev pulls in neither.
packages=(g++ cmake make ninja-build pkg-config
          qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qcoro-qt6-dev
          qt6-httpserver-dev qt6-websockets-dev libxlsxwriter-dev libminizip-dev libssl-dev libfontconfig-dev unzip
          npm ca-certificates xvfb xauth fonts-nanum fonts-noto-color-emoji)
for arg in "$@"; do
    case "$arg" in
        # pdfimages and pdftoppm read the printed pages back.
        --test) packages+=(poppler-utils) ;;
        --bench) packages+=(libbenchmark-dev) ;;
        # dpkg-shlibdeps works out the package's Depends; CPack finds the binaries to ask it about with file.
        --package) packages+=(dpkg-dev file) ;;
        *) echo "usage: $0 [--test] [--bench] [--package]" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        # npm may come from elsewhere (nodesource, nvm); only install Debian's when there is none.
        if [[ $p == npm ]] && command -v npm >/dev/null 2>&1; then continue; fi
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    apt_line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || { : </dev/tty; } 2>/dev/null; }; then
        # sudo drops the environment: hand the front end to apt explicitly.
        as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
    else
        echo "필요한 패키지를 설치할 권한이 없습니다. root로 다음 명령을 실행한 뒤 다시 시도하십시오 /" \
             "Missing packages and no way to install them; run this as root, then try again:" >&2
        echo "  $apt_line" >&2
        exit 1
    fi
    echo "설치 중 / installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

scripts/fetch-fonts.sh "${BUILD_DIR:-build}/fonts"
