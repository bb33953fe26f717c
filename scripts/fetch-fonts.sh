#!/usr/bin/env bash
# Fetches Noto Sans KR (regular and bold) from the npm registry and installs the two files and their licence
# (OFL 1.1, which the package ships with the faces), checked by SHA-256, into the given folder. A failed fetch is a warning, retried on the next run:
# the window then uses the system's Hangul font, but printing needs these files.
set -uo pipefail
dest="$1"
pkg="@expo-google-fonts/noto-sans-kr@0.4.3"
declare -A files=(
    [NotoSansKR-Regular.ttf]="400Regular/NotoSansKR_400Regular.ttf 8cbc9b353bb9ce848fd69bb6a507319dfacc659cf5fd643db5d88f3c4970e1dd"
    [NotoSansKR-Bold.ttf]="700Bold/NotoSansKR_700Bold.ttf 4ffa20c272ae6d689f7c8d34ff9c8039a326e9c334d9fc8852b2a7396227d077"
    [OFL.txt]="LICENSE_FONT 1c05c68c34f9708415aada51f17e1b0092d2cea709bf4a94cd38114f9e73d7d9"
)

sha_ok() { [[ -f "$1" ]] && [[ "$(sha256sum "$1" | cut -d' ' -f1)" == "$2" ]]; }

need=0
for name in "${!files[@]}"; do
    read -r _ sum <<<"${files[$name]}"
    sha_ok "$dest/$name" "$sum" || need=1
done
((need)) || exit 0

warn() {
    echo "경고 / warning: $1" >&2
    echo "  화면은 시스템 한글 글꼴로 표시되지만, 인쇄는 이 글꼴 파일이 있어야 합니다(없으면 \"인쇄 오류\")." \
         "다음 실행 때 다시 받습니다." >&2
    echo "  The window uses the system's Hangul font, but printing needs these font files (until then it" \
         "fails with \"인쇄 오류\"). The next run tries again." >&2
}

mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "글꼴 받는 중 / fetching the typeface: $pkg"
if ! (cd "$tmp" && timeout 90 npm pack --silent --fetch-timeout=20000 --fetch-retries=1 "$pkg" >/dev/null 2>npm.err &&
      tar -xzf ./*.tgz); then
    [[ -s "$tmp/npm.err" ]] && sed 's/^/  npm: /' "$tmp/npm.err" >&2
    warn "could not fetch $pkg"
    exit 0
fi
for name in "${!files[@]}"; do
    read -r src sum <<<"${files[$name]}"
    if sha_ok "$tmp/package/$src" "$sum"; then
        cp "$tmp/package/$src" "$dest/$name"
    else
        warn "$src does not match its SHA-256; not installed"
    fi
done
