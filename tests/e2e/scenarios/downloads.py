"""The installer as it is run in real life: elevated, from a folder that
users and web pages can write. A DLL left there under a system library's
name, or in a C:\\mw_tmp made beforehand, is never loaded, by the installer
or by a program it starts; every program starts in its own folder; a log
named by /l that is another name of a system file, or lies in a folder that
is a link, refuses the run before it changes anything."""

import os

from harness import prefix
from harness.registry import scenario
from scenarios.payload_check import run_log
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, TEMP_FOLDER
from scenarios.upgrade import PROMPT, exit_code, message, runs, windows_of

DOWNLOADS = r"C:\Downloads"
MACHINE_ENVIRONMENT = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
LOG_LEADS_ELSEWHERE = "The log file '%s' leads elsewhere through a link: nothing was changed."
# The planted DLL's name: Wine's user32 loads it on demand, after the
# installer's entry point (version.dll it loads before, with user32 itself).
PLANTED = "uxtheme"


def planted_dll(s):
    with open(s.config["planted_dll"], "rb") as dll:
        return dll.read()


def loads_of_planted_dll(s):
    return [line.event for line in s.log.find("planted")]


def working_folders(s, program):
    return [line.event[len("working folder "):].lower() for line in s.log.find(program, "working folder")]


def check_planted_dll_beside_the_installer(s, build):
    """uxtheme.dll beside build's Installer.exe in C:\\Downloads, the
    driver's working folder, and Wine told to prefer such a DLL to its own:
    a fresh setup, an unattended upgrade and an interactive one run to their
    end, and neither the installer nor a program it starts loads the DLL.
    The interactive run waits for the server that the unattended one started:
    on 9x that server is a program, which under emulation takes seconds to
    start, and a stop sent before its window exists does not reach it.
    The setup program works in C:\\mw_tmp, the administration program (and
    on 9x the server, which is not a service there) in the installation."""
    with open(s.config["installers"][build], "rb") as installer:
        planted = {DOWNLOADS + r"\Installer.exe": installer.read(), DOWNLOADS + "\\%s.dll" % PLANTED: planted_dll(s)}
    s.run((FORGET_PRODUCT + r"""
        cd {downloads}
        run {downloads}\Installer.exe
        run {downloads}\Installer.exe /s
        wait-log server started
        on-window "{prompt}" press 1
        run {downloads}\Installer.exe
        wait-log admin started
    """).format(downloads=DOWNLOADS, prompt=PROMPT), planted=planted,
        prepare=lambda s: prefix.prefer_native(s.prefix, PLANTED))
    s.check.equal("exit statuses of the setup and the two upgrades", [0, 0, 0],
                  [exit_code(run) for run in runs(s.transcript)])
    s.check.equal("loads of the planted DLL", [], loads_of_planted_dll(s))
    s.check.equal("the setup program's working folder", [TEMP_FOLDER.lower()], working_folders(s, "setup"))
    s.check.equal("the administration program's working folder", [INSTALL_FOLDER.lower()],
                  working_folders(s, "admin"))
    if not s.is_nt:
        server_folders = working_folders(s, "server")
        s.check.that("the server's working folders (started as a program)",
                     server_folders and set(server_folders) == {INSTALL_FOLDER.lower()},
                     "each " + INSTALL_FOLDER, server_folders)


@scenario("winxp", "win98")
def planted_dll_beside_the_installer_is_never_loaded(s):
    """The delivered installer: its DLL search is the system folder alone."""
    check_planted_dll_beside_the_installer(s, "installer")


@scenario("winxp", "win95")
def planted_dll_beside_an_installer_without_default_dll_directories_is_never_loaded(s):
    """The installer as it runs where Windows lacks SetDefaultDllDirectories:
    it loads the libraries that system DLLs load on demand from the system
    folder first."""
    check_planted_dll_beside_the_installer(s, "e2e_without_default_dll_directories")


@scenario("winxp", "nt40")
def planted_dll_in_a_temporary_folder_made_beforehand_is_never_loaded(s):
    """Another user (or the user's own unelevated session) made C:\\mw_tmp
    with only the user and SYSTEM let in, as an earlier installer made it,
    and left uxtheme.dll in it: the fresh setup moves the folder aside and
    the setup program, which starts in a new C:\\mw_tmp, never loads it."""
    def prepare(s):
        prefix.prefer_native(s.prefix, PLANTED)
        # Wine gives a folder that only its owner may enter the list of the
        # user and SYSTEM alone.
        os.chmod(s.host_path(TEMP_FOLDER), 0o700)

    s.run(FORGET_PRODUCT + r"""
        run installer\Installer.exe /l C:\temp.log
        dir C:\mw_tmp.1
    """, planted={TEMP_FOLDER + "\\%s.dll" % PLANTED: planted_dll(s)}, prepare=prepare)
    s.check.equal("exit status", [0], [exit_code(run) for run in runs(s.transcript)])
    s.check.equal("loads of the planted DLL", [], loads_of_planted_dll(s))
    aside = (s.transcript.events("dir") + [{}])[0]
    s.check.equal("the folder found, moved aside as it was", (True, [PLANTED + ".dll"]),
                  (aside.get("exists"), [name.lower() for name in aside.get("names", [])]))


@scenario("winxp")
def log_that_is_another_name_of_a_system_file_is_not_written(s):
    """C:\\run.log is a second name (a hard link) of C:\\windows\\win.ini: an
    unattended fresh setup with /l C:\\run.log is refused before it
    changes anything (status 2) and leaves win.ini as it was."""
    win_ini = r"C:\windows\win.ini"
    before = []

    def prepare(s):
        os.link(s.host_path(win_ini), s.host_path(r"C:\run.log"))
        with open(s.host_path(win_ini), "rb") as original:
            before.append(original.read())

    s.run(FORGET_PRODUCT + r"""
        run installer\Installer.exe /s /l C:\run.log
    """, prepare=prepare)
    s.check.equal("exit status", [2], [exit_code(run) for run in runs(s.transcript)])
    s.check.equal("setup programs started", [], s.log.find("setup", "started"))
    with open(s.host_path(win_ini), "rb") as after:
        s.check.equal("win.ini after the run", before, [after.read()])


@scenario("winxp")
def log_in_a_folder_that_links_to_the_system_folder_is_refused(s):
    """C:\\logs is a link to C:\\windows\\system32 (a Unix symbolic link,
    which Wine follows in the middle of a path as Windows follows a
    junction). An unattended fresh setup with /l C:\\logs\\mw-upgrade.log
    is refused before it changes anything, with status 2, and writes
    nothing into system32; an interactive one says why, naming the log. So
    is the unattended one where Windows cannot tell a handle's final path
    (before Vista), which looks at each folder of the path instead; there a
    log in a plain folder is written."""
    log = r"C:\logs\mw-upgrade.log"
    plain_log = r"C:\plain\mw-upgrade.log"

    def prepare(s):
        os.symlink(s.host_path(r"C:\windows\system32"), s.host_path(r"C:\logs"))
        os.makedirs(s.host_path(r"C:\plain"))

    s.run(FORGET_PRODUCT + r"""
        run installer\Installer.exe /s /l {log}
        on-window "leads elsewhere" press 1
        run installer\Installer.exe /l {log}
        run e2e_without_final_path\Installer.exe /s /l {log}
        run e2e_without_final_path\Installer.exe /s /l {plain_log}
    """.format(log=log, plain_log=plain_log), prepare=prepare)
    t = s.transcript
    s.check.equal("exit statuses", [2, 2, 2, 0], [exit_code(run) for run in runs(t)])
    s.check.equal("setup programs started: the last run's alone", 1, len(s.log.find("setup", "started")))
    s.check.equal("the log in system32", False, os.path.exists(s.host_path(r"C:\windows\system32\mw-upgrade.log")))
    shown = [text for window in windows_of((runs(t) + [[], []])[1]) for text in message(window)]
    s.check.equal("the interactive run's message", [LOG_LEADS_ELSEWHERE % log], shown)
    s.check.equal("the log in a plain folder, before Vista", ["exit status 0"], (run_log(s, plain_log) or [])[-1:])


@scenario("winxp")
def started_programs_get_the_machines_path_not_the_users(s):
    """The installer is started with a PATH that begins with a folder of the
    user's (as UAC hands on HKCU\\Environment to the elevated run); the
    machine's own PATH names C:\\machine-tools. The setup program it starts
    gets the system folders and the machine's PATH, and nothing of the
    user's."""
    s.run(FORGET_PRODUCT + r"""
        reg-set "{key}" Path expand %SystemRoot%\system32;%SystemRoot%;C:\machine-tools
        set-env PATH C:\users-own-dlls;C:\windows\system32;C:\windows
        run e2e_path_probe_setup\Installer.exe /s
    """.format(key=MACHINE_ENVIRONMENT))
    paths = [line.event[len("path "):].lower().split(";") for line in s.log.find("probe", "path")]
    s.check.equal("exit status", [0], [exit_code(run) for run in runs(s.transcript)])
    s.check.equal("the setup program's PATH", [[r"c:\windows\system32", r"c:\windows", r"c:\windows\system32",
                                                r"c:\windows", r"c:\machine-tools"]], paths)


# What the installer loads by name beyond its static imports, on a fresh
# setup with /x, at the upgrade prompt and with a message box, measured
# under Wine with WINEDEBUG=+loaddll (docs/architecture.md, "What the
# installer trusts"): uxtheme, and with the prompt and the message box
# rpcrt4, combase and ole32. Not planted: version.dll, which Wine's user32
# imports, and imm32.dll, which Wine's user32 loads as it starts: Wine finds
# both beside the installer before any code of the installer runs (Windows'
# user32 imports neither; imm32 is a KnownDLL from Windows 7 on).
MEASURED_ON_DEMAND = ["uxtheme", "rpcrt4", "combase", "ole32"]
# Wine's user32 loads ole32 by name for the prompt and the message box, and
# its loader looks beside the program for it although the installer limited
# the search to the system folder. Windows keeps ole32 in KnownDLLs on the
# NT family and never looks for it anywhere else; the 9x family's user32
# does not load it. So under Wine, and only for that name, the planted DLL
# is loaded.
LOADED_BY_WINE_ALONE = ["ole32.dll"]
@scenario("winxp")
def dlls_planted_under_every_name_loaded_on_demand_are_never_loaded(s):
    """A DLL under each name the installer's runs load on demand lies beside
    it in C:\\Downloads, and Wine prefers each to its own: a fresh setup with
    /x, the upgrade prompt (cancelled) and a message box (a log that is a
    second name of win.ini) load none of them, nor does a program the
    installer starts; but for ole32, which Wine alone looks for there (see
    LOADED_BY_WINE_ALONE)."""
    with open(s.config["installers"]["installer"], "rb") as installer:
        planted = {DOWNLOADS + r"\Installer.exe": installer.read()}
    planted.update({DOWNLOADS + "\\%s.dll" % name: planted_dll(s) for name in MEASURED_ON_DEMAND})

    def prepare(s):
        for name in MEASURED_ON_DEMAND:
            prefix.prefer_native(s.prefix, name)
        os.link(s.host_path(r"C:\windows\win.ini"), s.host_path(r"C:\run.log"))

    s.run((FORGET_PRODUCT + r"""
        cd {downloads}
        run {downloads}\Installer.exe /x
        on-window "{prompt}" press 2
        run {downloads}\Installer.exe
        on-window "leads elsewhere" press 1
        run {downloads}\Installer.exe /l C:\run.log
    """).format(downloads=DOWNLOADS, prompt=PROMPT), planted=planted, prepare=prepare)
    t = s.transcript
    s.check.equal("exit statuses: setup, cancelled prompt, refused log", [0, 1, 2], [exit_code(run) for run in runs(t)])
    s.check.equal("windows shown: the prompt, the message", [1, 1], [len(windows_of(run)) for run in runs(t)[1:]])
    loaded = sorted({event.split()[1].rsplit("\\", 1)[-1].lower() for event in loads_of_planted_dll(s)})
    s.check.equal("planted DLLs loaded: ole32 alone, by Wine's loader", LOADED_BY_WINE_ALONE, loaded)
