#!/usr/bin/env bash
# Starts the application, or says how to when there is no display to show it on.
set -euo pipefail
app="$1"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "화면(디스플레이)이 없습니다 / No display: run it in a desktop session, with 'xvfb-run make run', or with 'QT_QPA_PLATFORM=offscreen make run'." >&2
    exit 1
fi
exec "$app"
