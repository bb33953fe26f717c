#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches the print typeface.
# Quick when everything is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make ninja-build pkg-config
          qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qcoro-qt6-dev
          qt6-httpserver-dev qt6-websockets-dev libbenchmark-dev
          npm ca-certificates xvfb xauth)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# npm may come from elsewhere (nodesource, nvm); only install Debian's when there is none.
if command -v npm >/dev/null 2>&1; then
    missing=("${missing[@]/npm}")
fi
read -ra missing <<<"${missing[*]}"

if ((${#missing[@]})); then
    echo "설치 중 / installing: ${missing[*]}"
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

scripts/fetch-fonts.sh "${BUILD_DIR:-build}/fonts"
