#!/usr/bin/env bash
# Runs the README's two commands in fresh minimal Debian systems, as a new user's machine would: the test command
# must pass, and the run command must start the application. Needs root, debootstrap and a Debian mirror, so it is
# not part of the test command. Each system is made anew under $TRIAL_DIR (default /var/tmp/quorvan-trial).
#
#   scripts/fresh-debian-trial.sh [bookworm] [trixie]
#
# Prints one line per release and leaves each log in $TRIAL_DIR/<release>.log. TRIAL_FONTS=<folder> hands the
# systems the typeface where they cannot reach the npm registry (fetch-fonts.sh still checks each file's SHA-256);
# TRIAL_JOBS sets the build's jobs (default 2, as a user's machine).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/trial-systems.sh

releases=("$@")
((${#releases[@]})) || releases=(bookworm trixie)
root_dir="${TRIAL_DIR:-/var/tmp/quorvan-trial}"
repo="$(pwd)"
prepare_trials "$root_dir"

trial() {
    local release="$1" target="$root_dir/$1" log="$root_dir/$1.log"
    local jobs="${TRIAL_JOBS:-2}"

    rm -rf "$target"
    debootstrap --variant=minbase "$release" "$target" "$mirror" >"$log" 2>&1
    mount_system "$target"
    # A clean clone of what is committed, as CI and a user get it.
    git clone -q "$repo" "$target/root/quorvan"
    hand_fonts "$target/root/quorvan/build/fonts"

    local start=$SECONDS
    if ! in_system "$target" 5400 JOBS="$jobs" bash -c 'cd /root/quorvan && ./test.sh' >>"$log" 2>&1; then
        echo "$release: test command FAILED after $((SECONDS - start)) s (see $log)"
        return 1
    fi
    local tested=$((SECONDS - start))
    local packages
    packages=$(chroot "$target" dpkg-query -W -f='.\n' | wc -l)

    # The run command: it must build the program, start it and keep it running until stopped.
    set +e
    in_system "$target" 120 JOBS="$jobs" QT_QPA_PLATFORM=offscreen bash -c 'cd /root/quorvan && ./run.sh' >>"$log" 2>&1
    local rc=$?
    set -e
    if [[ $rc -ne 124 ]]; then
        echo "$release: tests passed in $tested s, but the run command ended with $rc (see $log)"
        return 1
    fi
    if [[ ! -f "$target/root/Documents/Quorvan/invoices.db" ]]; then
        echo "$release: tests passed in $tested s, but the running program made no database (see $log)"
        return 1
    fi
    echo "$release: test command passed in $tested s with $packages packages installed; the run command started" \
         "the program and it made its database"
}

status=0
for release in "${releases[@]}"; do
    trial "$release" || status=1
    unmount_all
done
exit $status
