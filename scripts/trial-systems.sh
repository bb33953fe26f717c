# Shared by the trial scripts (sourced, not run): fresh minimal Debian systems made with debootstrap, entered with
# chroot in a clean environment. Needs root and a Debian mirror.

mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"

# Stops unless this is root; installs debootstrap when missing; makes the folder the systems live in.
prepare_trials() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "root is needed to make the systems" >&2
        exit 1
    fi
    command -v debootstrap >/dev/null || { apt-get update -q && apt-get install -y -q debootstrap; }
    mkdir -p "$1"
}

mounted=()
# Gives a system the host's /proc, /sys, /dev and name resolution.
mount_system() {
    local target="$1" fs
    for fs in proc sys dev dev/pts; do
        mount --bind "/$fs" "$target/$fs"
        mounted+=("$target/$fs")
    done
    cp /etc/resolv.conf "$target/etc/resolv.conf"
}
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    mounted=()
}
trap unmount_all EXIT

# Runs a command in a system, with a clean environment and a time limit in seconds; the command may begin with
# NAME=value words for its environment.
in_system() {
    local target="$1" limit="$2"
    shift 2
    timeout "$limit" chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# TRIAL_FONTS=<folder> hands a clone's build folder the typeface where the fresh system cannot reach the npm
# registry; fetch-fonts.sh still checks each file's SHA-256 and fetches what does not match.
hand_fonts() {
    [[ -n "${TRIAL_FONTS:-}" ]] || return 0
    mkdir -p "$1"
    cp "$TRIAL_FONTS"/NotoSansKR-Regular.ttf "$TRIAL_FONTS"/NotoSansKR-Bold.ttf "$TRIAL_FONTS"/OFL.txt "$1/"
}
