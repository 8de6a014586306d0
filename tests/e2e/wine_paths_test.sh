#!/bin/bash
# The Wine scripts work from a script outside their own folder (as
# scripts/run sources them) and with an empty cache, on both ways a machine
# may run Wine's 32-bit side: natively, where the kernel executes 32-bit
# programs, and through qemu's user-mode emulation, which the test forces
# even on such a kernel. Each way runs in a user and mount namespace with a
# binfmt_misc of its own, so the machine's registrations stay as they are.
# Exits 0 when every way this machine allows ran a Windows program, 77 when
# none could be tried.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
skipped=77

# inside MODE WORK: in the namespace, with a fresh binfmt_misc.
inside() {
    local mode=$1 work=$2 output
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return $skipped
    . "$root/scripts/wine/lib.sh"
    if [ "$mode" = native ]; then
        /usr/lib/wine/wine --version >/dev/null 2>&1 || {
            echo "native: not tried, this kernel cannot execute 32-bit programs"
            return $skipped
        }
    else
        register_qemu_i386 || { echo "emulated: qemu-i386 could not be registered"; return 1; }
    fi
    # An empty cache but for the template prefix, which takes minutes to
    # boot under emulation and is linked in, file by file.
    export WINE_ROOT=$work/cache
    mkdir -p "$WINE_ROOT"
    cp -al "$(dirname "$work")/template" "$WINE_ROOT/template" 2>/dev/null || cp -a "$(dirname "$work")/template" "$WINE_ROOT/template"
    ensure_i386_execution || { echo "$mode: Wine cannot run"; return 1; }
    case "$mode:${LD_PRELOAD:-}" in
        native:) ;;
        emulated:*pagefault.so) ;;
        *) echo "$mode: the wrong preload: '${LD_PRELOAD:-}'"; return 1 ;;
    esac
    new_prefix "$work/prefix" winxp
    output=$(run_session "$work/prefix" "$work" 240 cmd /c ver 2>/dev/null | tr -d '\r')
    echo "$mode: $output"
    case "$output" in *Windows*) return 0 ;; *) echo "$mode: cmd /c ver printed no version"; return 1 ;; esac
}

if [ "${1:-}" = --inside ]; then
    inside "$2" "$3"
    exit $?
fi

. "$root/scripts/wine/lib.sh"
ensure_i386_execution || { echo "this machine cannot run Wine"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
template=$(template_prefix)
cp -al "$template" "$scratch/template" 2>/dev/null || cp -a "$template" "$scratch/template"
unshare --user --map-root-user --mount true 2>/dev/null || {
    echo "not tried: user namespaces are not available here"
    exit $skipped
}

ran=0
for mode in native emulated; do
    mkdir "$scratch/$mode"
    # The namespace starts from the plain environment, not the one that
    # ensure_i386_execution made above.
    env -u LD_PRELOAD -u QEMU_RESERVED_VA unshare --user --map-root-user --mount \
        bash "$0" --inside $mode "$scratch/$mode"
    status=$?
    case $status in
        0) ran=$((ran + 1)) ;;
        "$skipped") ;;
        *) exit 1 ;;
    esac
done
[ $ran -gt 0 ] || exit $skipped
