"""Upgrades that meet a fault, each made for real: a full disk (the
installation on a small file system of its own), a file held open through
every probe, a product archive cut short, kills of the installer at any
moment of a long upgrade and at chosen moves of its swap. After a failure
the installation is as it was, byte for byte, nothing staged is left,
"Installed" is not written, no message file is renamed, the old server runs
(never stopped when the failure came while the new files were staged, else
started again) and the run ends with status 2; after a kill the next run
leaves the installation wholly old or wholly new, and a later one completes
it."""

import os
import shutil
import zlib

from harness.drives import link_drive, small_drive
from harness.registry import scenario
from scenarios.payload_check import (NEW_SERVER_RUNS, entries_of_log, family_of, run_log, steps_of_log,
                                     upgrade_log_start)
from scenarios.setup import PRODUCT_KEY, RUN_SERVICES_KEY, lower
from scenarios.upgrade import NOT_MADE, PROMPT, UNDONE, exit_code, message, product_values, runs, steps, windows_of


STAGE = "mw_stage.~"
WRITE_FAILED = "Couldn't write the file '%s"
REPLACE_FAILED = "Couldn't replace the file '%s'\n"
ARCHIVE_DAMAGED = "The archive 'C:\\mw_tmp\\data.z' is damaged and cannot be unpacked."
KILL_VARIABLE = "INSTALLER_TEST_KILL_AT_MOVE"
FULL_DRIVE_FOLDER = r"D:\MailWarden"
# The start of the message about a new file that the full disk cut short.
STAGED_FILE_NOT_WRITTEN = WRITE_FAILED % (FULL_DRIVE_FOLDER + "\\" + STAGE + "\\new\\")
# The programs that must run: the old server and administration program
# are the build's own.
PROGRAMS = {"mailwarden.exe": "server", "mwadmin.exe": "admin"}
MESSAGE_FILES = ["00000001.msg", "00000002.msg"]


def old_installation(s, host_folder, large=False):
    """Lays out an installation of an earlier version in host_folder: the
    server and administration program runnable, every other file of the
    product stale, a file that the archive does not hold and the message
    files of the cache. Returns it as a tree (see tree_of)."""
    os.makedirs(os.path.join(host_folder, "cache"))
    tree = {"cache\\": None}

    def put(name, data):
        with open(os.path.join(host_folder, name), "wb") as output:
            output.write(data)
        tree[name.replace("/", "\\").lower()] = (len(data), zlib.crc32(data))

    for path in product_files(s, large):
        name = os.path.basename(path)
        if name.lower() in PROGRAMS:
            with open(s.config["samples"][PROGRAMS[name.lower()]], "rb") as program:
                put(name, program.read())
        else:
            put(name, b"old " + name.encode())
    put("keep.txt", b"not in the product archive")
    for name in MESSAGE_FILES:
        put("cache/" + name, b"a message")
    return tree


def full_drive(s, mount_point, product_bytes):
    """Makes the small file system drive D: of the fresh prefix, with an
    old installation in D:\MailWarden and room left for half of the new
    files; returns the installation's tree."""
    link_drive(s, "d", mount_point)
    for name in os.listdir(mount_point):
        path = os.path.join(mount_point, name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    old = old_installation(s, os.path.join(mount_point, "MailWarden"))
    status = os.statvfs(mount_point)
    with open(os.path.join(mount_point, "filler.bin"), "wb") as filler:
        filler.write(b"\0" * (status.f_bavail * status.f_frsize - product_bytes // 2))
    return old


def product_files(s, large=False):
    return s.config["product"] + ([s.config["large_file"]] if large else [])


def upgraded(s, old, large=False):
    """The tree that a complete upgrade makes of old."""
    tree = dict(old)
    for path in product_files(s, large):
        with open(path, "rb") as built:
            data = built.read()
        tree[os.path.basename(path).lower()] = (len(data), zlib.crc32(data))
    return tree


def migrated(tree):
    """The tree with the cache's .msg files renamed to .wmm."""
    return {name[:-4] + ".wmm" if name.startswith("cache\\") and name.endswith(".msg") else name: value
            for name, value in tree.items()}


def tree_of(record):
    """A tree record as {lower-case path: (size, CRC-32)}, folders None."""
    if record is None:
        return None
    return {entry["path"].lower(): (entry.get("size"), entry.get("crc32")) if entry["event"] == "file" else None
            for entry in record["files"]}


def trees(t):
    return [tree_of(record) for record in t.events("tree")]


def registration(folder, autostart, is_nt):
    """Driver steps that register the installation in folder, with the
    server's autostart (the NT service, or the RunServices value on 9x)
    and running when autostart is set."""
    steps_text = r"""
        reg-delete {key}
        reg-set {key} Program sz {folder}
        reg-set {key} Product sz MailWarden
        reg-set {key} Cache sz {folder}\cache
    """
    if autostart and is_nt:
        steps_text += r"""
            service-install MailWarden "{folder}\MailWarden.exe -service" auto interactive
            service-start MailWarden
        """
    elif autostart:
        steps_text += r"""
            reg-set {run_services} Keltermax_MailWarden sz {folder}\MailWarden.exe
            run-background {folder}\MailWarden.exe
        """
    if autostart:
        steps_text += server_started(is_nt) + "\n"
    return steps_text.format(key=PRODUCT_KEY, folder=folder, run_services=RUN_SERVICES_KEY)


def server_started(is_nt):
    """The driver step that waits for the server's next start (the n-th
    wait for the n-th) as its autostart registration starts it."""
    return "wait-log server started " + ("service" if is_nt else "program")


def messages(run):
    """The texts of the installer's message boxes in a run."""
    return [" ".join(message(window)) for window in windows_of(run)
            if window["process"] == "Installer.exe" and PROMPT not in " ".join(message(window))]


def logged_run(s, what, run, log_path):
    """An unattended run with a log: it shows no message box. Returns its
    log's lines and the messages that the log took instead of boxes."""
    s.check.equal("%s: message boxes of the unattended run with a log" % what, [], windows_of(run))
    lines = run_log(s, log_path) or []
    return lines, entries_of_log(lines, "message: ")


def undone_log_end(s):
    """The last steps of the log of an upgrade that was undone."""
    return ["the server of %s was started again" % s.install_folder,
            "message: " + UNDONE % s.install_folder,
            "exit status 2"]


def not_made_log_end(s):
    """The last steps of the log of an upgrade that failed while it staged."""
    return ["nothing changed: the server of %s was not stopped" % s.install_folder,
            "message: " + NOT_MADE % s.install_folder,
            "exit status 2"]


def check_undone(s, what, run, shown, old, after, dump, first_message, with_reason=True, closing=UNDONE):
    """A failed upgrade: status 2, the messages shown (in boxes, or in the
    log in place of them, line breaks as spaces): its own (which starts with
    first_message, naming the file, and goes on with the system's reason),
    then the closing message (that it was undone, or not made); the
    installation as it was, no "Installed"."""
    s.check.equal("%s: exit status" % what, 2, exit_code(run))
    shown = [text.replace("\n", " ") for text in shown]
    first_message = first_message.replace("\n", " ")
    s.check.that("%s: the message names the file and the reason" % what,
                 len(shown) == 2 and shown[0].startswith(first_message)
                 and (len(shown[0]) > len(first_message) if with_reason else shown[0] == first_message),
                 "%r%s, then the undo message" % (first_message, " and a reason" if with_reason else ""), shown)
    s.check.equal("%s: the closing message" % what, closing % s.install_folder, shown[-1] if shown else None)
    s.check.equal("%s: the installation byte for byte as before, nothing staged" % what, old, after)
    s.check.that("%s: no \"Installed\"" % what, dump is not None and "Installed" not in dump, "no such value", dump)


def started_again(s, what, starts, stops):
    """The server started anew after its last stop."""
    s.check.that("%s: the old server started again after its stop" % what,
                 stops and starts and starts[-1].tick > stops[-1].tick,
                 "a start after tick %s" % (stops[-1].tick if stops else None), starts)


def never_stopped(s, what, run):
    """The server ran through the run: neither stopped nor started while
    the run lasted."""
    ends = [record["t"] for record in run if record["event"] == "exited"]
    begin, end = (run[0]["t"], ends[0]) if run and ends else (None, None)
    during = [line.event for line in s.log.find("server") if begin is not None and begin <= line.tick <= end
              and (line.event.startswith("stopped") or line.event.startswith("started"))]
    s.check.that("%s: the server neither stopped nor started during the run" % what, begin is not None and not during,
                 "no stop and no start", during)


def run_on_full_drive(s, script):
    """Runs the driver steps that register the installation and start its
    server, then script, with the installation on drive D:, a small file
    system with room for half the new files (see full_drive). Returns the
    old installation's tree, or None when the scenario had to be skipped."""
    s.install_folder = FULL_DRIVE_FOLDER
    product_bytes = sum(os.path.getsize(path) for path in product_files(s))
    expected = {}
    with small_drive(s, 4 * 1024 * 1024) as mount_point:
        if mount_point is None:
            return None

        def prepare(session):
            expected["old"] = full_drive(session, mount_point, product_bytes)

        s.run(registration(s.install_folder, True, s.is_nt)
              + script.format(key=PRODUCT_KEY, prompt=PROMPT, started=server_started(s.is_nt)), prepare=prepare)
    return expected.get("old")


@scenario("winxp", "win98")
def full_disk_then_locked_file_then_complete(s):
    """An unattended upgrade fails on the full disk while it unpacks, the
    old server never stopped; with room again, one that meets MwAdmin.exe
    held open through its 20 probes (by a reader that lets others read it,
    as a scanner does) fails at the swap, is undone and starts the old
    server again. Once the file is free an unattended run completes the
    upgrade."""
    old = run_on_full_drive(s, r"""
        tree D:\MailWarden
        run installer\Installer.exe /s /l C:\full_disk.log
        reg-dump {key}
        tree D:\MailWarden
        delete-file D:\filler.bin
        hold-file-shared D:\MailWarden\MwAdmin.exe
        run installer\Installer.exe /s /l C:\locked_file.log
        {started}
        reg-dump {key}
        release-file D:\MailWarden\MwAdmin.exe
        tree D:\MailWarden
        run installer\Installer.exe /s
        {started}
        reg-dump {key}
        tree D:\MailWarden
        processes
    """)
    if s.skipped:
        return

    t, log = s.transcript, s.log
    full, locked, complete = (runs(t) + [[]] * 3)[:3]
    before, after_full, after_locked, after_complete = (trees(t) + [None] * 4)[:4]
    dumps = product_values(t) + [None] * 3
    s.check.equal("the installation laid out", old, before)
    starts, stops = log.find("server", "started"), log.find("server", "stopped")

    family, folder = family_of(s), s.install_folder
    full_log, shown = logged_run(s, "full disk", full, r"C:\full_disk.log")
    check_undone(s, "full disk", full, shown, old, after_full, dumps[0], STAGED_FILE_NOT_WRITTEN, closing=NOT_MADE)
    never_stopped(s, "full disk", full)
    s.check.equal("full disk: the log", upgrade_log_start(s, "installer", r"C:\full_disk.log", folder, running=True,
                                                         staged=False) + [
        "message: " + (shown + [STAGED_FILE_NOT_WRITTEN])[0],
        "the staged files in %s\\%s are removed" % (folder, STAGE),
    ] + not_made_log_end(s), steps_of_log(full_log, family))

    locked_log, shown = logged_run(s, "locked file", locked, r"C:\locked_file.log")
    held = folder + "\\MwAdmin.exe"
    check_undone(s, "locked file", locked, shown, old, after_locked, dumps[1], REPLACE_FAILED % held)
    started_again(s, "locked file", starts[:2], stops[:1])
    message_text = (shown + [REPLACE_FAILED % held])[0]
    reason = message_text[len(REPLACE_FAILED % held):]
    s.check.equal("locked file: the log", upgrade_log_start(s, "installer", r"C:\locked_file.log", folder,
                                                           running=True, probe="20: %s " % held) + [
        "replaced each file of the product",
        "failed: %s: %s" % (held, reason),
        "message: " + message_text,
        "put back each file set aside",
        "the upgrade of %s was undone" % folder,
    ] + undone_log_end(s), steps_of_log(locked_log, family))
    s.check.equal("locked file: the files put back are those replaced",
                  entries_of_log(locked_log, "replaced "), entries_of_log(locked_log, "put back "))

    s.check.equal("the complete upgrade: exit status", 0, exit_code(complete))
    s.check.equal("the complete upgrade: the new files, the others untouched, the message files renamed",
                  migrated(upgraded(s, old)) if old else None, after_complete)
    s.check.equal("the complete upgrade: Installed", 1, (dumps[2] or {}).get("Installed"))
    running = [set(lower(record["names"])) for record in t.events("processes")]
    s.check.that("the server runs at the end", running and "mailwarden.exe" in running[0], "mailwarden.exe", running)


@scenario("win10", "win95")
def full_disk_interactive(s):
    """The full disk in an interactive upgrade, with the server's autostart
    registered: nothing changed, and the old server ran through it, never
    stopped."""
    old = run_on_full_drive(s, r"""
        on-window "{prompt}" press 1
        run installer\Installer.exe
        reg-dump {key}
        tree D:\MailWarden
    """)
    if s.skipped:
        return

    t = s.transcript
    run = (runs(t) + [[]])[0]
    check_undone(s, "full disk", run, messages(run), old, (trees(t) + [None])[0],
                 (product_values(t) + [None])[0], STAGED_FILE_NOT_WRITTEN, closing=NOT_MADE)
    never_stopped(s, "full disk", run)


@scenario("winxp", "win98")
def damaged_archive_undone(s):
    """A product archive cut short in a later entry, in an unattended
    upgrade with a log: the entries before it unpack into the stage, the
    damaged one fails, and the stage is removed; the old server ran through
    it, never stopped, and the log says so."""
    s.install_folder = r"C:\MailWarden"
    expected = {}

    def prepare(session):
        expected["old"] = old_installation(s, session.host_path(s.install_folder))

    s.run(registration(s.install_folder, True, s.is_nt) + r"""
        run e2e_damaged_product_archive\Installer.exe /s /l C:\damaged_archive.log
        reg-dump {key}
        tree C:\MailWarden
    """.format(key=PRODUCT_KEY), prepare=prepare)

    t = s.transcript
    run = (runs(t) + [[]])[0]
    lines, shown = logged_run(s, "damaged archive", run, r"C:\damaged_archive.log")
    check_undone(s, "damaged archive", run, shown, expected.get("old"), (trees(t) + [None])[0],
                 (product_values(t) + [None])[0], ARCHIVE_DAMAGED, with_reason=False, closing=NOT_MADE)
    never_stopped(s, "damaged archive", run)
    s.check.equal("damaged archive: the log", upgrade_log_start(s, "e2e_damaged_product_archive",
                                                               r"C:\damaged_archive.log", s.install_folder,
                                                               running=True, staged=False) + [
        "message: " + ARCHIVE_DAMAGED,
        "the staged files in %s\\%s are removed" % (s.install_folder, STAGE),
    ] + not_made_log_end(s), steps_of_log(lines, family_of(s)))


def kill_and_recover(build, kill_run):
    """Driver steps: a run that a kill ends, the tree it left, then an
    interactive run that recovers first and is cancelled at the prompt,
    and the tree after the recovery."""
    return kill_run + r"""
        tree C:\MailWarden
        set-env {variable}
        on-window "{prompt}" esc
        run {build}\Installer.exe
        tree C:\MailWarden
    """.format(variable=KILL_VARIABLE, prompt=PROMPT, build=build)


def unmigrated(tree):
    """The tree with the cache's .wmm files named .msg again: a kill after
    the swap may come before, during or after their renaming, which is no
    part of the all-or-nothing swap."""
    if tree is None:
        return None
    return {name[:-4] + ".msg" if name.startswith("cache\\") and name.endswith(".wmm") else name: value
            for name, value in tree.items()}


def check_recoveries(s, old, new, check_runs, recovered):
    """Each recovering run was cancelled at its prompt, and each recovery
    left the installation wholly old or wholly new with nothing staged."""
    for number, tree in enumerate(recovered):
        s.check.that("recovery %d: wholly old or wholly new" % (number + 1), unmigrated(tree) in (old, new),
                     "the old or the new installation", tree)
    s.check.equal("recovering runs cancelled at the prompt", [1] * len(check_runs),
                  [exit_code(run) for run in check_runs])


@scenario("winxp", "win98")
def killed_at_moves_of_the_swap(s):
    """A test build ends itself right after a chosen move of the swap: the
    first file set aside, the first new file in place, one more, the
    middle, the last set aside, the last in place (all new, but not yet
    committed). The next run undoes it before its prompt. One run is also
    killed at the first move of that undo, and the one after finishes it.
    Last, after one more kill with the first new file in place, an
    unattended run with a log undoes that and completes the upgrade."""
    s.install_folder = r"C:\MailWarden"
    expected = {}
    names = len(product_files(s))
    kill_points = [1, 2, 3, names, 2 * names - 1, 2 * names]

    def prepare(session):
        expected["old"] = old_installation(s, session.host_path(s.install_folder))

    script = registration(s.install_folder, False, s.is_nt) + "tree C:\\MailWarden\n"
    for move in kill_points:
        script += kill_and_recover("e2e_crash_points", r"""
            set-env {variable} {move}
            on-window "{prompt}" press 1
            run e2e_crash_points\Installer.exe
        """.format(variable=KILL_VARIABLE, move=move, prompt=PROMPT))
    script += kill_and_recover("e2e_crash_points", r"""
        set-env {variable} 3
        on-window "{prompt}" press 1
        run e2e_crash_points\Installer.exe
        tree C:\MailWarden
        set-env {variable} 1
        run e2e_crash_points\Installer.exe
    """.format(variable=KILL_VARIABLE, prompt=PROMPT))
    script += r"""
        set-env {variable} 2
        on-window "{prompt}" press 1
        run e2e_crash_points\Installer.exe
        set-env {variable}
        run e2e_crash_points\Installer.exe /s /l C:\recovery.log
        tree C:\MailWarden
    """.format(variable=KILL_VARIABLE, prompt=PROMPT)
    s.run(script, prepare=prepare)

    t = s.transcript
    old = expected.get("old")
    new = upgraded(s, old) if old else None
    all_runs, all_trees = runs(t), trees(t)
    s.check.equal("the installation laid out", old, all_trees[0] if all_trees else None)
    # Per kill point: the killed run and the recovering one, with a tree after each.
    killed = [all_runs[2 * i] for i in range(len(kill_points))] + all_runs[2 * len(kill_points):][:2]
    killed += all_runs[2 * len(kill_points) + 3:][:1]
    s.check.equal("runs ended by the crash point at moves %s, then one in its undo, then one at move 2" % kill_points,
                  [9] * (len(kill_points) + 3), [exit_code(run) for run in killed])
    after_kill = [all_trees[1 + 2 * i] for i in range(len(kill_points))] if len(all_trees) > 2 * len(kill_points) else []
    s.check.that("a kill left the installation half upgraded",
                 any(unmigrated(tree) not in (old, new) for tree in after_kill),
                 "some tree neither old nor new", after_kill)
    recovered = [all_trees[2 + 2 * i] for i in range(len(kill_points))] + all_trees[2 * len(kill_points) + 3:][:1]
    check_recoveries(s, old, new, [all_runs[2 * i + 1] for i in range(len(kill_points))]
                     + all_runs[2 * len(kill_points) + 2:][:1], recovered)
    s.check.equal("recoveries after a kill before the commit give the old installation",
                  [old] * (len(kill_points) + 1), recovered)
    s.check.equal("the last run completes the upgrade", (0, migrated(new) if new else None),
                  (exit_code(all_runs[-1]) if all_runs else None, all_trees[-1] if all_trees else None))

    lines, _ = logged_run(s, "the last run", all_runs[-1] if all_runs else [], r"C:\recovery.log")
    folder = s.install_folder
    s.check.equal("the last run's log: the interrupted upgrade undone first, then the upgrade",
                  upgrade_log_start(s, "e2e_crash_points", r"C:\recovery.log", folder, recovered=[
                      "an interrupted upgrade of %s is undone" % folder,
                      "put back each file set aside",
                      "the upgrade of %s was undone" % folder,
                  ]) + ["replaced each file of the product", NEW_SERVER_RUNS % folder, "exit status 0"],
                  steps_of_log(lines, family_of(s)))
    s.check.equal("the last run put back the one file that the kill left swapped in",
                  entries_of_log(lines, "replaced ")[:1], entries_of_log(lines, "put back "))


@scenario("winxp", "win98")
def killed_during_a_long_upgrade(s):
    """A product archive whose last file is 64 MB: unattended upgrades
    killed after a range of delays, in the start-up wait and from the
    moment that file starts to unpack (the kills at each move of the swap
    are the crash points' scenario). Each time the next run leaves the
    installation wholly old or wholly new, and a last run completes it."""
    s.install_folder = r"C:\MailWarden"
    expected = {}
    large_file = s.install_folder + "\\" + STAGE + "\\new\\" + os.path.basename(s.config["large_file"])
    kills = (["run-kill %d" % delay for delay in (1500, 2600)]
             + ["run-kill-when %s %d" % (large_file, delay) for delay in (0, 100, 200, 400)])

    def prepare(session):
        expected["old"] = old_installation(s, session.host_path(s.install_folder), large=True)

    script = registration(s.install_folder, False, s.is_nt) + "tree C:\\MailWarden\n"
    for kill in kills:
        script += kill_and_recover("e2e_large_product", kill + r" e2e_large_product\Installer.exe /s")
    script += r"""
        run e2e_large_product\Installer.exe /s
        tree C:\MailWarden
    """
    s.run(script, prepare=prepare)

    t = s.transcript
    old = expected.get("old")
    new = upgraded(s, old, large=True) if old else None
    all_trees = trees(t)
    killed = [record for record in t.records if record["event"] == "killed"]
    s.check.at_least("runs killed before their end", 3, len(killed))
    after_kill = [all_trees[1 + 2 * i] for i in range(len(kills)) if 1 + 2 * i < len(all_trees)]
    s.check.that("a kill came while the new files were staged or swapped in",
                 any(tree and any(name.startswith(STAGE) for name in tree) for tree in after_kill),
                 "a stage left by a kill", [sorted(tree)[:3] if tree else tree for tree in after_kill])
    recovered = [all_trees[2 + 2 * i] for i in range(len(kills)) if 2 + 2 * i < len(all_trees)]
    check_recoveries(s, old, new, runs(t)[:len(kills)], recovered)
    s.check.equal("recoveries", len(kills), len(recovered))
    s.check.equal("the last run completes the upgrade", (0, migrated(new) if new else None),
                  (exit_code(runs(t)[-1]) if runs(t) else None, all_trees[-1] if all_trees else None))
