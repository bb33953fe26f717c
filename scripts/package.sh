#!/usr/bin/env bash
# Builds the Debian package quorvan_<version>_amd64.deb in the given folder (make package): the program alone, built
# with Debian's hardening flags, stripped, its Depends worked out by dpkg-shlibdeps. Run scripts/setup.sh --package
# first. A package is built on the release it is for: one built on Debian 12 is for Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"

scripts/fetch-fonts.sh "$build/fonts"
for f in NotoSansKR-Regular.ttf NotoSansKR-Bold.ttf OFL.txt; do
    if [[ ! -f "$build/fonts/$f" ]]; then
        echo "$build/fonts/$f is missing: the package would not print. Check the network and try again." >&2
        exit 1
    fi
done

if [[ ! -f "$build/build.ninja" ]]; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAN_PCH=ON
             -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
             -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
             # Only the program goes into the package: installing must not build the tests.
             -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
    command -v ccache >/dev/null 2>&1 && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" "${options[@]}" >/dev/null
fi
cmake --build "$build" -j "${JOBS:-2}" --target quorvan quorvan_packaging_docs
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/quorvan_*.deb | head -1)
echo "$deb"
dpkg-deb --field "$deb" Package Version Installed-Size Depends Recommends
