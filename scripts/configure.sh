#!/usr/bin/env bash
# Configures a build folder once; later builds reuse it. QUORVAN_WERROR=ON makes warnings errors (CI's build),
# QUORVAN_SANITIZE=ON builds with the address and undefined-behaviour sanitizers.
set -euo pipefail
build="$1"
werror="${QUORVAN_WERROR:-OFF}"
sanitize="${QUORVAN_SANITIZE:-OFF}"
cached() { grep -s "^$1:BOOL=" "$build/CMakeCache.txt" | cut -d= -f2; }
if [[ ! -f "$build/build.ninja" || "$(cached QUORVAN_WERROR)" != "$werror" || "$(cached QUORVAN_SANITIZE)" != "$sanitize" ]]; then
    options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_WERROR="$werror" -DQUORVAN_SANITIZE="$sanitize")
    # A developer's ccache makes rebuilds after a checkout or a move of files quick.
    command -v ccache >/dev/null 2>&1 && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" "${options[@]}" >/dev/null
fi
