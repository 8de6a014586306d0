"""C:\\mw_tmp as someone else may have left it. On the NT family any
folder of that name is moved aside untouched and a fresh one is made,
owned by Administrators, that lets in only them and SYSTEM; where it
cannot be moved aside, the run's folder gets a name nobody can take
first. The 9x family, without access lists, uses the folder it finds. A folder that
cannot be made, and a payload file that cannot be written into it, end the
run with a message that names them and the system's reason.

Wine keeps no owner given to a file or folder (it reports the Unix owner,
the user, for every one): no folder is ever Administrators', so a run's own
leftover is never removed here, and which leftover is a run's own is tested
on the host (TempDirLeftoverTest); here, that anyone else's is left alone.
On a volume without access lists (FAT) the folder is open to anyone, and the
log says so."""

import os
import re
import threading
import time
import zlib

from harness.drives import fat_drive_c
from harness.registry import scenario
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, PRODUCT_KEY, TEMP_FOLDER, lower
from scenarios.upgrade import NOT_MADE, PROMPT, exit_code, message, runs, windows_of
from scenarios.payload_check import run_log

ADMINISTRATORS, SYSTEM = "S-1-5-32-544", "S-1-5-18"
FILE_ALL_ACCESS = 0x1F01FF
OBJECT_AND_CONTAINER_INHERIT = 3
WRITE_FAILED = "Couldn't write the file '%s'\n"
FOLDER_FAILED = "Couldn't create the folder '%s'\n"


def installer_messages(run):
    return [text for window in windows_of(run) if window["process"] == "Installer.exe" for text in message(window)]


@scenario("nt40", "winxp", "win95", "win98")
def planted_temporary_folder_is_never_used(s):
    """Before the first run another user has made C:\\mw_tmp, holding a
    setup.exe of their own (the sample administration program, which logs
    its start). A fresh setup with -x and a log: on NT the folder goes to
    C:\\mw_tmp.1 as it was and the access list of the new one is read
    back; on 9x the folder is used. A second such run: on NT the
    folder the first one left goes aside too, as any folder found there
    does; on 9x it is used. Last, on 9x, data.Z held open by another
    program: the fresh setup and the unattended upgrade both stop with the
    file and the reason (on NT the folder is the run's own, made anew)."""
    with open(s.config["samples"]["admin"], "rb") as admin:
        planted = {TEMP_FOLDER + r"\setup.exe": admin.read(), TEMP_FOLDER + r"\planted.txt": b"left by another user"}
    held_file_runs = "" if s.is_nt else r"""
        hold-file {temp}\data.z
        {forget}
        on-window "Couldn't write" press 1
        run installer\Installer.exe
        reg-set {key} Program sz {install}
        run installer\Installer.exe /s /l C:\held.log
    """
    s.run((FORGET_PRODUCT + r"""
        run installer\Installer.exe -x /l C:\temp.log
        security {temp}
        dir {temp}.1
        file-info {temp}.1\setup.exe
        {forget}
        run installer\Installer.exe -x /l C:\temp.log
        dir C:\
    """ + held_file_runs).format(temp=TEMP_FOLDER, forget=FORGET_PRODUCT, key=PRODUCT_KEY, install=INSTALL_FOLDER),
          planted=planted)
    t, log = s.transcript, s.log
    first, second, held_setup, held_upgrade = (runs(t) + [[]] * 4)[:4]
    s.check.equal("exit statuses", [0, 0] if s.is_nt else [0, 0, 2, 2], [exit_code(run) for run in runs(t)])
    s.check.equal("programs that ran as setup.exe", [r"started c:\mw_tmp\setup.exe"] * 2,
                  [line.event.lower() for line in log.find("setup", "started")])
    s.check.equal("the planted setup.exe never ran", [], log.find("admin"))

    folder_lines = [line for line in run_log(s, r"C:\temp.log") or [] if line.startswith("temporary folder")]
    root = lower((t.events("dir") + [{}, {"names": []}])[1]["names"])
    if s.is_nt:
        aside = (t.events("dir") + [{}])[0]
        s.check.equal("the planted folder, moved aside", (True, ["planted.txt", "setup.exe"]),
                      (aside.get("exists"), lower(aside.get("names", []))))
        planted_program = (t.events("file") + [{}])[0]
        s.check.equal("its setup.exe, untouched", zlib.crc32(planted[TEMP_FOLDER + r"\setup.exe"]),
                      planted_program.get("crc32"))
        s.check.equal("what the log says of the folder", [
            r"temporary folder: C:\mw_tmp was there already, moved aside to C:\mw_tmp.1",
            r"temporary folder: made C:\mw_tmp for Administrators and SYSTEM alone",
            r"temporary folder: C:\mw_tmp was there already, moved aside to C:\mw_tmp.2",
            r"temporary folder: made C:\mw_tmp for Administrators and SYSTEM alone",
        ], folder_lines)
        s.check.equal("folders of that name at the root", ["mw_tmp", "mw_tmp.1", "mw_tmp.2"],
                      [name for name in root if name.startswith("mw_tmp")])
        # Wine keeps neither the owner nor the access list as given: it
        # derives the folder's Unix mode from the list, and when asked
        # reports the Unix owner (the user) as owner and a list from the
        # mode (rwx for the owner alone: the user and SYSTEM). The exact
        # list the installer gives is checked on the host
        # (AdministratorsAclTest); here, that nobody else is let in.
        security = t.first("security") or {}
        user = security.get("user")
        s.check.that("the new folder's owner", security.get("owner") in (ADMINISTRATORS, user),
                     "Administrators (under Wine the Unix owner, the user %s)" % user, security.get("owner"))
        aces = security.get("aces", [])
        s.check.equal("the new folder's access list: a list, granting full access inherited, to nobody else",
                      (True, {(0, OBJECT_AND_CONTAINER_INHERIT, FILE_ALL_ACCESS)}, set()),
                      (security.get("dacl"), {(ace["type"], ace["flags"], ace["mask"]) for ace in aces},
                       {ace["sid"] for ace in aces} - {ADMINISTRATORS, SYSTEM, user}))
        return

    s.check.equal("what the log says of the folder",
                  [r"temporary folder: using C:\mw_tmp, left by an earlier run"] * 2, folder_lines)
    s.check.equal("folders of that name at the root", ["mw_tmp"],
                  [name for name in root if name.startswith("mw_tmp")])
    data_file = TEMP_FOLDER + r"\data.Z"
    shown = installer_messages(held_setup)
    s.check.that("the fresh setup's message about the held file",
                 len(shown) == 1 and shown[0].startswith(WRITE_FAILED % data_file)
                 and len(shown[0]) > len(WRITE_FAILED % data_file), "one naming the file and a reason", shown)
    s.check.equal("setup programs started", 2, len(log.find("setup", "started")))
    held = [line for line in run_log(s, r"C:\held.log") or [] if line.startswith("message") or line.startswith("exit")]
    s.check.that("the unattended upgrade's logged messages about the held file",
                 len(held) == 3 and held[0].startswith("message: " + (WRITE_FAILED % (TEMP_FOLDER + r"\data.z"))[:-1])
                 and held[1] == "message: " + NOT_MADE % INSTALL_FOLDER and held[2] == "exit status 2",
                 "the message naming data.z and its reason, the upgrade not made, exit status 2", held)
    s.check.equal("windows of the unattended upgrade", [], windows_of(held_upgrade))


@scenario("win98")
def temporary_folder_that_cannot_be_made(s):
    """A file named C:\\mw_tmp stands where the folder must be made (on NT
    it would be moved aside): the run ends with the folder named and the
    system's reason, before any broadcast."""
    s.run(FORGET_PRODUCT + r"""
        on-window "Couldn't create" press 1
        run installer\Installer.exe
    """, planted={TEMP_FOLDER: b"a file, not a folder"})
    t = s.transcript
    run = (runs(t) + [[]])[0]
    s.check.equal("exit status", 2, exit_code(run))
    shown = installer_messages(run)
    s.check.that("the message", len(shown) == 1 and shown[0].startswith(FOLDER_FAILED % TEMP_FOLDER)
                 and len(shown[0]) > len(FOLDER_FAILED % TEMP_FOLDER), "one naming the folder and a reason", shown)
    s.check.equal("broadcasts", [], t.broadcasts())


@scenario("winxp")
def temporary_folder_that_cannot_be_made_anew_gives_way_to_a_fallback(s):
    """Another user has made C:\\mw_tmp and C:\\mw_tmp.1 to .100, put the
    run's marker file into .1 (a marker alone proves nothing), and keeps
    C:\\mw_tmp open without delete sharing. A fresh setup with a log runs
    its setup program in a folder under a name nobody could take first and
    removes it afterwards; the upgrade prompt that follows, cancelled,
    removes its own such folder too. The other user's folders stay as they
    were."""
    planted = {TEMP_FOLDER + r"\planted.txt": b"left by another user"}
    planted.update({TEMP_FOLDER + ".%d\\planted.txt" % n: b"left by another user" for n in range(1, 101)})
    planted[TEMP_FOLDER + r".1\mw_tmp.own"] = b"a marker, made by another user"
    s.run((FORGET_PRODUCT + r"""
        hold-file {temp}
        run installer\Installer.exe /l C:\temp.log
        on-window "{prompt}" press 2
        run installer\Installer.exe /l C:\temp.log
        dir C:\
        dir {temp}.1
    """).format(temp=TEMP_FOLDER, prompt=PROMPT), planted=planted)
    t, log = s.transcript, s.log
    s.check.equal("exit statuses: the setup, the cancelled upgrade", [0, 1], [exit_code(run) for run in runs(t)])
    fallback = re.compile(r"c:\\mw_tmp\.[0-9a-f]{16}$")
    started = [line.event.lower()[len("started "):] for line in log.find("setup", "started")]
    s.check.that("the setup program's folder", len(started) == 1 and fallback.match(started[0].rsplit("\\", 1)[0]),
                 r"one start in C:\mw_tmp.<16 hex digits>", started)
    made = [line for line in run_log(s, r"C:\temp.log") or [] if line.startswith("temporary folder")]
    s.check.that("what the log says of the folder, each run",
                 len(made) == 4 and all(line.startswith(r"temporary folder: C:\mw_tmp cannot be made anew (")
                                        for line in made[0::2])
                 and all(fallback.match(line.lower()[len("temporary folder: made "):-len(" for administrators and "
                                                                                   "system alone")])
                         for line in made[1::2]),
                 "cannot be made anew, then made C:\\mw_tmp.<hex> for Administrators and SYSTEM alone, twice", made)
    root, first_aside = ([lower(d.get("names", [])) for d in t.events("dir")] + [[], []])[:2]
    s.check.equal("folders of that name at the root afterwards",
                  sorted(["mw_tmp"] + ["mw_tmp.%d" % n for n in range(1, 101)]),
                  sorted(name for name in root if name.startswith("mw_tmp")))
    s.check.equal("the other user's folder with a marker", ["mw_tmp.own", "planted.txt"], sorted(first_aside))


def turn_when_exists(signal, done, drive, stop):
    """Turns drive C's device link as soon as the driver writes signal (by
    then it has started Wine's mount manager, which test prefixes start only
    on demand, and that has read the boot sector), then writes done."""
    while not stop.is_set():
        if os.path.exists(signal):
            drive.turn_device()
            open(done, "w").close()
            return
        time.sleep(0.01)


@scenario("winxp")
def temporary_folder_on_a_volume_without_access_lists_is_said_open_to_anyone(s):
    """Drive C is a FAT volume, which keeps no access lists: a fresh setup
    makes its temporary folder there as anywhere, and its log says that the
    folder is open to anyone, not that it is for Administrators and SYSTEM
    alone."""
    stop = threading.Event()
    with fat_drive_c(s) as drive:
        if drive is None:
            return

        def prepare(session):
            drive.lay_out()
            threading.Thread(target=turn_when_exists, args=(session.host_path(r"C:\mountmgr-started"),
                                                            session.host_path(r"C:\device-turned"), drive, stop),
                             daemon=True).start()

        try:
            s.run(FORGET_PRODUCT + r"""
                service-start MountMgr
                write-file C:\mountmgr-started
                wait-file C:\device-turned
                volume C:\
                run installer\Installer.exe /l C:\fat.log
            """, prepare=prepare)
        finally:
            stop.set()
        t = s.transcript
        volume = t.first("volume") or {}
        s.check.equal("the test bed: drive C as Wine reports it", ("FAT", False),
                      (volume.get("file_system"), volume.get("access_lists")))
        s.check.equal("exit status", [0], [exit_code(run) for run in runs(t)])
        made = [line for line in run_log(s, r"C:\fat.log") or [] if line.startswith("temporary folder")]
        s.check.equal("what the log says of the folder",
                      [r"temporary folder: made C:\mw_tmp, open to anyone (its volume keeps no access lists)"], made)
