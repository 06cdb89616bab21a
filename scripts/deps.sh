#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
# Another install holding the package manager's lock (on a fresh machine, often the system's
# automatic upgrades) is waited for, up to NATTERLY_DEPS_LOCK_WAIT seconds (default 600).
# NATTERLY_DEPS_ALSO names packages that go through the install step even when they are there
# already (installed ones are left as they are): the tests use it to go through that step.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-dejavu-core fonts-liberation unrtf
    libdivsufsort-dev
)
lock_wait=${NATTERLY_DEPS_LOCK_WAIT:-600}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
read -r -a also <<<"${NATTERLY_DEPS_ALSO:-}"
[ ${#missing[@]} -eq 0 ] && [ ${#also[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)

# The process holding a lock on the file, from the kernel's lock table; nothing when free.
lock_holder() {
    local inode
    inode=$(stat -c %i "$1" 2>/dev/null) || return 0
    awk -v inode="$inode" '$2 != "->" { n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' \
        /proc/locks 2>/dev/null || true
}

# Waits while another process holds one of the package manager's locks, saying so once.
wait_for_locks() {
    local waited=0 said="" lock pid
    while :; do
        pid=""
        for lock in "${locks[@]}"; do
            pid=$(lock_holder "$lock")
            [ -n "$pid" ] && break
        done
        [ -z "$pid" ] && break
        if [ -z "$said" ]; then
            echo "Waiting for the package manager: $lock is held by process $pid" \
                "($(cat "/proc/$pid/comm" 2>/dev/null || echo gone)), up to ${lock_wait} s..." >&2
            said=1
        fi
        if [ "$waited" -ge "$lock_wait" ]; then
            echo "Still held after ${lock_wait} s; trying anyway." >&2
            break
        fi
        sleep 1
        waited=$((waited + 1))
    done
    [ -z "$said" ] || echo "The package manager is free again." >&2
}

# The lists are read again before anything missing is installed. apt-get waits for the lock
# itself as well, should another install take it between the check and its own try.
if [ ${#missing[@]} -gt 0 ]; then
    wait_for_locks
    $sudo apt-get -q -o DPkg::Lock::Timeout="$lock_wait" update
fi

[ ${#missing[@]} -eq 0 ] || echo "Installing: ${missing[*]}" >&2
wait_for_locks
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends --no-upgrade \
    -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}" "${also[@]}" </dev/null
