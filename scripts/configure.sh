#!/usr/bin/env bash
# Configures the build folder once; later builds reuse it.
set -euo pipefail
build="$1"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
