#!/usr/bin/env bash
# Fetches Noto Sans KR (regular and bold) from the npm registry and installs the two files,
# checked by SHA-256, into the given folder. A failed fetch is a warning: the application
# then falls back to the system's fonts.
set -uo pipefail
dest="$1"
pkg="@expo-google-fonts/noto-sans-kr@0.4.3"
declare -A files=(
    [NotoSansKR-Regular.ttf]="400Regular/NotoSansKR_400Regular.ttf 8cbc9b353bb9ce848fd69bb6a507319dfacc659cf5fd643db5d88f3c4970e1dd"
    [NotoSansKR-Bold.ttf]="700Bold/NotoSansKR_700Bold.ttf 4ffa20c272ae6d689f7c8d34ff9c8039a326e9c334d9fc8852b2a7396227d077"
)

sha_ok() { [[ -f "$1" ]] && [[ "$(sha256sum "$1" | cut -d' ' -f1)" == "$2" ]]; }

need=0
for name in "${!files[@]}"; do
    read -r _ sum <<<"${files[$name]}"
    sha_ok "$dest/$name" "$sum" || need=1
done
((need)) || exit 0

mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! (cd "$tmp" && npm pack --silent "$pkg" >/dev/null 2>&1 && tar -xzf ./*.tgz); then
    echo "경고 / warning: could not fetch $pkg; the application will use the system fonts." >&2
    exit 0
fi
for name in "${!files[@]}"; do
    read -r src sum <<<"${files[$name]}"
    if sha_ok "$tmp/package/$src" "$sum"; then
        cp "$tmp/package/$src" "$dest/$name"
    else
        echo "경고 / warning: $src does not match its SHA-256; not installed." >&2
    fi
done
