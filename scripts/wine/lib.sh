# Shared by the Wine scripts: the environment of every Wine run of the
# tests, and the making of prefixes. Sourced by bash, from any folder: its
# own files are found beside it, whatever script or folder sourced it.
#
# Prefixes are 32-bit and made once per machine, as a template in the
# user's cache (booting Wine takes minutes under emulation); each
# test copies it (cp is far quicker than booting Wine again) and sets the
# Windows version the copy reports.

WINE_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]:?lib.sh is sourced by bash}")" && pwd)
WINE_ROOT=${WINE_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/installer-wine}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# rasapi32 stays unloadable: with it, the server's service is created with
# a dependency list, and Wine 8's CreateServiceA passes such a list on
# garbled, after which its service control manager fails or hangs.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=;rasapi32="

# The kernels of some build machines cannot execute 32-bit programs; Wine's
# 32-bit loader then runs through qemu's user-mode emulation, with a full
# 4 GB guest address space and one preload, pagefault.c, without which Wine
# cannot resolve the page faults that grow a thread's stack.
ensure_i386_execution() {
    if /usr/lib/wine/wine --version >/dev/null 2>&1 && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
        return 0
    fi
    register_qemu_i386 || return 1
    local shim="$WINE_ROOT/preload" source="$WINE_SCRIPTS/pagefault.c"
    mkdir -p "$shim/lib/i386-linux-gnu" "$shim/lib/x86_64-linux-gnu"
    (
        flock 9
        if [ ! -f "$shim/lib/i386-linux-gnu/pagefault.so" ] || [ "$source" -nt "$shim/lib/i386-linux-gnu/pagefault.so" ]; then
            gcc -m32 -O2 -shared -fPIC -o "$shim/lib/i386-linux-gnu/pagefault.so" "$source" -ldl &&
                gcc -O2 -shared -fPIC -o "$shim/lib/x86_64-linux-gnu/pagefault.so" "$source"
        fi
    ) 9>"$shim/.lock" || return 1
    export QEMU_RESERVED_VA=0xffff0000
    export LD_PRELOAD="$shim/\$LIB/pagefault.so"
    /usr/lib/wine/wine --version >/dev/null 2>&1
}

# register_qemu_i386: 32-bit programs run through qemu from now on, for
# every process that sees this binfmt_misc (the machine's, or a test's own).
# A registration of another interpreter, such as the qemu-i386-static of
# Debian 12's own qemu, which crashes Wine's processes now and then, is
# replaced; the lock keeps callers that start side by side from racing.
QEMU_I386=/usr/bin/qemu-i386
register_qemu_i386() {
    local entry=/proc/sys/fs/binfmt_misc/qemu-i386
    [ -d /proc/sys/fs/binfmt_misc ] || return 1
    [ -e /proc/sys/fs/binfmt_misc/register ] ||
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return 1
    grep -qx "interpreter $QEMU_I386" $entry 2>/dev/null && return 0
    mkdir -p "$WINE_ROOT"
    (
        flock 9
        [ -e $entry ] && ! grep -qx "interpreter $QEMU_I386" $entry && echo -1 > $entry
        [ -e $entry ] ||
            printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$QEMU_I386:F" \
                > /proc/sys/fs/binfmt_misc/register
    ) 9>"$WINE_ROOT/.binfmt.lock"
}

# The template prefix, booted once; concurrent callers wait for the first.
template_prefix() {
    mkdir -p "$WINE_ROOT"
    (
        flock 9
        if [ ! -f "$WINE_ROOT/template/.ready" ]; then
            rm -rf "$WINE_ROOT/template"
            WINEPREFIX="$WINE_ROOT/template" xvfb-run -a sh -c 'wineboot -i && wineserver -w' >&2
            touch "$WINE_ROOT/template/.ready"
        fi
    ) 9>"$WINE_ROOT/.lock"
    echo "$WINE_ROOT/template"
}

# new_prefix DIR VERSION: a fresh copy of the template that reports VERSION
# (win95, win98, nt40, winxp, win10).
new_prefix() {
    template=$(template_prefix)
    rm -rf "$1"
    mkdir -p "$(dirname "$1")"
    cp -a "$template" "$1"
    rm -f "$1/.ready"
    set_windows_version "$1" "$2"
    quiet_prefix "$1"
    isolate_prefix "$1"
}

# Wine links drive Z: to the host's root and the user folders (Desktop,
# Documents, ...) to the host's home: a program that walks or writes a drive
# would reach the host's files through them. A prefix of ours keeps drive C
# and the drives a scenario links itself; the user folders become empty ones.
isolate_prefix() {
    local link
    for link in "$1"/dosdevices/*:; do
        case "${link##*/}" in c:) ;; *) [ -L "$link" ] && rm -f "$link" ;; esac
    done
    for link in "$1"/drive_c/users/*/*; do
        [ -L "$link" ] && rm -f "$link" && mkdir "$link"
    done
    return 0
}

# Wine's own auto-start services (device drivers, plug and play, the event
# log, and the HID and USB bus drivers that Wine starts at boot whatever
# their start type) serve no test. Under qemu some of them crash while
# starting, and the service control manager then keeps later requests, such
# as creating the server's service, waiting for minutes. The services start
# on demand instead, the bus drivers are left out of the copy, and a crash
# shows no dialog (which a test would take for a window of the program it
# runs; the backtrace still goes to the terminal).
quiet_prefix() {
    awk '/^\[/ { skip = $0 ~ /^\[System\\\\CurrentControlSet\\\\Services\\\\(winebus|winehid|wineusb)[]\\]/ } !skip' \
        "$1/system.reg" > "$1/system.reg.new" && mv "$1/system.reg.new" "$1/system.reg"
    for service in Eventlog MountMgr NDIS nsiproxy PlugPlay; do
        printf '\n[System\\\\CurrentControlSet\\\\Services\\\\%s] 1\n"Start"=dword:00000003\n' "$service" >> "$1/system.reg"
    done
    # The service manager gives a service's process 10 s to connect to it,
    # then ends it and fails the start; a Wine process under qemu takes
    # longer than that to start, and the start of the server's service then
    # failed or hung its caller. Wine reads this value as a string.
    printf '\n[System\\\\CurrentControlSet\\\\Control] 1\n"ServicesPipeTimeout"="120000"\n' >> "$1/system.reg"
    # A program that crashes ends at once with its exception code, which
    # its parent (the driver, the installer) sees: Wine's debugger, which
    # would print its report, cannot attach under qemu, and the crashed
    # process then hung until the session's time limit.
    printf '\n[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug] 1\n"Debugger"=""\n"Auto"="1"\n' >> "$1/system.reg"
    printf '\n[Software\\\\Wine\\\\WineDbg] 1\n"ShowCrashDialog"=dword:00000000\n' >> "$1/user.reg"
}

# Wine reads the version from HKCU\Software\Wine when its server starts;
# writing the registry file directly spares a Wine start.
set_windows_version() {
    printf '\n[Software\\\\Wine] 1\n"Version"="%s"\n' "$2" >> "$1/user.reg"
}

# run_session PREFIX FOLDER SECONDS PROGRAM [ARGUMENTS...]: one Wine
# session: PROGRAM runs in FOLDER on an X server of its own, with the
# prefix's own wineserver; after SECONDS it is stopped (status 124). Every
# process of the prefix ends with the session, background programs and
# services included, without Wine's grace period. Xvfb picks its display
# number itself (-displayfd), so that sessions started side by side never
# race for one, as those of xvfb-run -a can. What Wine and qemu printed is
# kept in PREFIX/session-errors.txt, the processes a stopped session still
# had in PREFIX/session-hung.txt, and qemu's core files where the crashed
# processes were: the evidence that tells a crash of the test bed from a
# fault of the program.
run_session() {
    local prefix=$1 folder=$2 seconds=$3 display_file xvfb status
    shift 3
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    xvfb=$!
    # A session that is itself stopped (a test's time limit) still ends its
    # X server and its Wine processes.
    trap 'end_session "$prefix" $xvfb "$display_file"; exit 143' INT TERM HUP
    while [ ! -s "$display_file" ]; do
        kill -0 $xvfb 2>/dev/null || { end_session "$prefix" $xvfb "$display_file"; return 1; }
        sleep 0.1
    done
    status=0
    rm -f "$prefix/session-hung.txt"
    # Under qemu, a process that crashes leaves qemu_<program>_<time>_<pid>.core
    # in its current folder, which names the process that crashed in the
    # notes at its start. qemu writes a core whole or not at all, so the
    # limit only keeps a runaway one from filling the disk.
    (cd "$folder" && ulimit -c 2097152 && DISPLAY=:$(cat "$display_file") WINEPREFIX="$prefix" timeout "$seconds" wine "$@") \
        2> >(tee "$prefix/session-errors.txt" >&2) || status=$?
    [ $status -eq 124 ] && prefix_processes "$prefix" > "$prefix/session-hung.txt"
    end_session "$prefix" $xvfb "$display_file"
    trap - INT TERM HUP
    return $status
}

# prefix_processes PREFIX: "PID COMMAND LINE" of each Wine process still
# working in the prefix, one a line.
prefix_processes() {
    local process
    for process in /proc/[0-9]*; do
        tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "WINEPREFIX=$1" || continue
        tr '\0' ' ' 2>/dev/null <"$process/cmdline" | grep '/usr/lib/wine/\|\.exe' |
            sed "s|^|${process#/proc/} |"
    done
}

# end_session PREFIX XVFB_PID DISPLAY_FILE
end_session() {
    local pid line
    WINEPREFIX="$1" wineserver -k 2>/dev/null || true
    # A Wine process that lost its server survives that, and under qemu it
    # may spin for ever: every Wine process still working in the prefix ends.
    prefix_processes "$1" | while read -r pid line; do kill -9 "$pid" 2>/dev/null; done
    kill "$2" 2>/dev/null
    wait "$2" 2>/dev/null
    rm -f "$3"
}
