#!/usr/bin/env bash
# Tries the Debian package as a shop owner would get it, in fresh minimal Debian systems: the package is built from a
# clean clone of what is committed (make package, in a system of its own, as each release builds its own), then
# installed with apt-get into another fresh system, started under xvfb-run as an ordinary user, used to print a
# quotation to PDF, and removed; the user's data must stay. Needs root, debootstrap and a Debian mirror, so it is not
# part of the test command. Each step has a time limit.
#
#   scripts/package-trial.sh [bookworm] [trixie]
#
# PACKAGE_DEB=<file.deb> PRINT_HELPER=<binary> skip the build system and try a package built elsewhere on the same
# release (the helper is tests/trial/print_quotation.cpp, target quorvan_print_quotation). TRIAL_FONTS: see scripts/trial-systems.sh. Systems and logs live under $TRIAL_DIR (default /var/tmp/quorvan-package-trial).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/trial-systems.sh

releases=("$@")
((${#releases[@]})) || releases=(bookworm trixie)
root_dir="${TRIAL_DIR:-/var/tmp/quorvan-package-trial}"
repo="$(pwd)"
prepare_trials "$root_dir"

installed_count() { chroot "$1" dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
installed_kib() { chroot "$1" dpkg-query -W -f='${db:Status-Abbrev} ${Installed-Size}\n' | awk '/^ii/ {s += $2} END {print s}'; }

trial() {
    local release="$1" log="$root_dir/$1.log" base="$root_dir/$1-base" builder="$root_dir/$1-build"
    local system="$root_dir/$1-install" deb helper start
    : >"$log"
    rm -rf "$builder" "$system"
    # REUSE_BASE=1 keeps a fresh system made by an earlier run (it is only copied, never changed).
    if [[ -z "${REUSE_BASE:-}" || ! -x "$base/usr/bin/apt-get" ]]; then
        rm -rf "$base"
        start=$SECONDS
        timeout 1200 debootstrap --variant=minbase "$release" "$base" "$mirror" >>"$log" 2>&1
        echo "$release: fresh system made in $((SECONDS - start)) s" | tee -a "$log"
    fi

    if [[ -n "${PACKAGE_DEB:-}" ]]; then
        deb="$PACKAGE_DEB"
        helper="${PRINT_HELPER:?PRINT_HELPER names the print helper built with the package}"
    else
        cp -a "$base" "$builder"
        mount_system "$builder"
        git clone -q "$repo" "$builder/root/quorvan"
        hand_fonts "$builder/root/quorvan/build-package/fonts"
        start=$SECONDS
        in_system "$builder" 3600 bash -c 'apt-get update -q && apt-get install -y -q --no-install-recommends make &&
            cd /root/quorvan && make package JOBS=2 &&
            cmake --build build-package -j 2 --target quorvan_print_quotation' >>"$log" 2>&1 || {
            echo "$release: make package FAILED (see $log)"
            return 1
        }
        echo "$release: make package took $((SECONDS - start)) s" | tee -a "$log"
        deb=$(ls "$builder"/root/quorvan/build-package/quorvan_*.deb)
        helper="$builder/root/quorvan/build-package/quorvan_print_quotation"
        unmount_all
    fi
    echo "$release: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB" | tee -a "$log"

    # The shop owner's machine: nothing but the fresh system and the package.
    cp -a "$base" "$system"
    mount_system "$system"
    cp "$deb" "$system/tmp/"
    local before_count before_kib
    before_count=$(installed_count "$system")
    before_kib=$(installed_kib "$system")
    in_system "$system" 1200 bash -c "apt-get update -q && apt-get install -y -q /tmp/$(basename "$deb")" \
        >>"$log" 2>&1 || {
        echo "$release: apt-get install FAILED (see $log)"
        return 1
    }
    local added=$(($(installed_count "$system") - before_count))
    local added_mib=$((($(installed_kib "$system") - before_kib) / 1024))
    echo "$release: apt-get install pulled $added packages, $added_mib MiB installed" | tee -a "$log"
    local build_tools
    build_tools=$(chroot "$system" dpkg-query -W -f='${binary:Package}\n' |
        grep -E -- '-dev(:|$)|^(gcc|g\+\+|cpp|cmake|npm|nodejs)(-[0-9]+)?(:|$)' || true)
    if [[ -n "$build_tools" ]]; then
        echo "$release: build-time packages were installed: $build_tools" | tee -a "$log"
        return 1
    fi

    # A display and a user to run it, added after the figures above.
    in_system "$system" 600 bash -c 'apt-get install -y -q --no-install-recommends xvfb xauth &&
        useradd -m shop' >>"$log" 2>&1
    local home="$system/home/shop"
    chroot "$system" runuser -u shop -- quorvan --version | tee -a "$log"
    set +e
    in_system "$system" 120 runuser -u shop -- env HOME=/home/shop xvfb-run -a timeout 20 quorvan >>"$log" 2>&1
    local rc=$?
    set -e
    if [[ $rc -ne 124 || ! -f "$home/Documents/Quorvan/invoices.db" ]]; then
        echo "$release: quorvan ended with $rc, or made no database under Documents (see $log)" | tee -a "$log"
        return 1
    fi
    echo "$release: xvfb-run quorvan started and made $(cd "$home" && ls Documents/Quorvan/invoices.db)" |
        tee -a "$log"

    # The print helper sits beside the installed executable, so it finds the faces as the program does.
    install -m 755 "$helper" "$system/usr/bin/quorvan-print-quotation"
    local pdf
    pdf=$(in_system "$system" 60 runuser -u shop -- env HOME=/home/shop QT_QPA_PLATFORM=offscreen \
        quorvan-print-quotation 2>>"$log") || {
        echo "$release: printing FAILED (see $log)" | tee -a "$log"
        return 1
    }
    rm "$system/usr/bin/quorvan-print-quotation"
    local faces
    faces=$(grep -ao 'NotoSansKR[A-Za-z-]*' "$system$pdf" | sort -u | tr '\n' ' ')
    if [[ $faces != *Regular* || $faces != *Bold* ]]; then
        echo "$release: $pdf does not embed both bundled faces (found: $faces)" | tee -a "$log"
        return 1
    fi
    echo "$release: printed $pdf ($(du -k "$system$pdf" | cut -f1) KiB) with $faces" | tee -a "$log"

    in_system "$system" 600 apt-get remove -y -q quorvan >>"$log" 2>&1
    if [[ -e "$system/usr/bin/quorvan" || ! -f "$home/Documents/Quorvan/invoices.db" || ! -f "$system$pdf" ]]; then
        echo "$release: after apt-get remove the program is still there or the user's data is gone" | tee -a "$log"
        return 1
    fi
    echo "$release: apt-get remove quorvan removed the program and left the user's data" | tee -a "$log"
    unmount_all
}

status=0
for release in "${releases[@]}"; do
    trial "$release" || status=1
    unmount_all
done
exit $status
