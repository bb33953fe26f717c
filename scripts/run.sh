#!/usr/bin/env bash
# Builds the application alone and starts it, or says how to when there is no display to show it on.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "화면(디스플레이)이 없습니다. 데스크톱에서 실행하거나 'xvfb-run ./run.sh' 또는" \
         "'QT_QPA_PLATFORM=offscreen ./run.sh'로 실행하십시오 /" >&2
    echo "No display: run it in a desktop session, with 'xvfb-run ./run.sh', or with" \
         "'QT_QPA_PLATFORM=offscreen ./run.sh'." >&2
    exit 1
fi
scripts/configure.sh "$build"
cmake --build "$build" -j "${JOBS:-2}" --target quorvan
exec "$build/quorvan"
