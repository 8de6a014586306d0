"""Upgrades in the company of other programs, each made for real: a second
installer started while the first stages a large file; the journal of an
interrupted upgrade held open by another program, with full sharing (a
scanner) and without; Cancel, which stops nothing, and files in use after
the stop; the server's own file held through an unattended run with a log;
an undo that cannot finish because another program took a set-aside file;
the run's mutex taken first by a program without administrator rights.
Each time the installation ends wholly old or wholly new with nothing
lost, the server runs unless its own file is held, and the exit status,
the messages and the log say what really happened."""

import os
import zlib

from harness.registry import scenario
from scenarios.payload_check import run_log
from scenarios.setup import FORGET_PRODUCT, PRODUCT_KEY
from scenarios.upgrade import PROMPT, exit_code, runs, steps, windows_of
from scenarios.upgrade_faults import (KILL_VARIABLE, STAGE, logged_run, messages, migrated, old_installation,
                                      registration, server_started, trees, upgraded)

FOLDER = r"C:\MailWarden"
ANOTHER_RUN = "Another installer is running ('%s'): this one changed nothing."
UNREADABLE = "Couldn't read the file '%s' "
NOT_STARTED = ("The upgrade was undone: the installation in '%s' is as it was before, but its server could not be "
               "started again." % FOLDER)
PAUSE_SIGNAL = r"C:\pause.signal"


def mutex_name(s):
    return "Global\\MailWardenInstallerRun" if s.is_nt else "MailWardenInstallerRun"


def lay_out(s, large=False, extra=None):
    """Prepares an old installation in C:\\MailWarden, with extra files
    {name: bytes}; returns a dict whose "old" the tree will be."""
    expected = {}

    def prepare(session):
        folder = session.host_path(FOLDER)
        expected["old"] = old_installation(s, folder, large)
        for name, data in (extra or {}).items():
            with open(os.path.join(folder, name), "wb") as output:
                output.write(data)
            expected["old"][name.lower()] = (len(data), zlib.crc32(data))

    return expected, prepare


def without_stage(tree):
    return {name: value for name, value in (tree or {}).items() if not name.startswith(STAGE)}


@scenario("winxp", "win98")
def second_installer_while_the_first_upgrades(s):
    """A second unattended installer starts while the first is in the
    middle of its upgrade, its stage live (the test build waits after its
    first move): the second waits briefly, changes nothing and ends with
    status 1618 (another installer is running: the deployment tools try
    again later), saying why in its log; the first then completes the
    upgrade and ends with 0."""
    expected, prepare = lay_out(s)
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        set-env INSTALLER_TEST_PAUSE_AT_MOVE 1
        set-env INSTALLER_TEST_PAUSE_SIGNAL {signal}
        run-background e2e_crash_points\Installer.exe /s /l C:\first.log
        set-env INSTALLER_TEST_PAUSE_AT_MOVE
        wait-file {signal}
        tree {folder}
        run installer\Installer.exe /s /l C:\second.log
        tree {folder}
        delete-file {signal}
        {started}
        wait-exit e2e_crash_points\Installer.exe
        tree {folder}
    """.format(signal=PAUSE_SIGNAL, started=server_started(s.is_nt), folder=FOLDER), prepare=prepare)

    second = (runs(s.transcript) + [[]])[0]
    lines, shown = logged_run(s, "second run", second, r"C:\second.log")
    s.check.equal("second run: exit status", 1618, exit_code(second))
    s.check.equal("second run: its message", [ANOTHER_RUN % mutex_name(s)], shown)
    s.check.equal("second run: nothing after the refusal but the exit status",
                  ["another installer holds " + mutex_name(s), "message: " + ANOTHER_RUN % mutex_name(s),
                   "exit status 1618"], lines[-3:])
    before, during, after = (trees(s.transcript) + [None] * 3)[:3]
    s.check.that("the first run's stage was live", before and any(name.startswith(STAGE) for name in before),
                 "a stage", before)
    s.check.equal("the second run touched nothing", before, during)
    first = (steps(s.transcript, "wait-exit") + [[]])[0]
    first_lines = run_log(s, r"C:\first.log") or []
    s.check.equal("first run: exit status", 0, exit_code(first))
    s.check.that("first run: swapped the new files in, nothing undone, ended with 0",
                 any(line.startswith("replaced ") for line in first_lines)
                 and not any("undone" in line for line in first_lines) and first_lines[-1:] == ["exit status 0"],
                 "a swap, no undo, exit status 0 last", first_lines[-3:])
    old = expected.get("old")
    s.check.equal("the first run's upgrade complete, its stage removed", migrated(upgraded(s, old)) if old else None,
                  after)


def killed_in_the_swap():
    """Driver steps: an upgrade by the crash-points build killed after its
    third move (one file swapped in, the next set aside)."""
    return r"""
        set-env {variable} 3
        on-window "{prompt}" press 1
        run e2e_crash_points\Installer.exe
        set-env {variable}
        tree {folder}
    """.format(variable=KILL_VARIABLE, prompt=PROMPT, folder=FOLDER)


@scenario("winxp", "win98")
def journal_held_by_another_program(s):
    """After an upgrade killed in its swap, another program holds the
    journal. Held as a scanner holds it (sharing everything), the next run
    reads it and undoes the swap. Held without sharing, an unattended run
    touches nothing, says why and ends with 2; once it is let go, the next
    run undoes the swap."""
    expected, prepare = lay_out(s)
    journal = FOLDER + "\\" + STAGE + "\\journal"
    s.run(registration(FOLDER, False, s.is_nt) + killed_in_the_swap() + r"""
        hold-file-shared {journal}
        on-window "{prompt}" esc
        run installer\Installer.exe
        release-file {journal}
        tree {folder}
    """.format(journal=journal, prompt=PROMPT, folder=FOLDER) + killed_in_the_swap() + r"""
        hold-file {journal}
        run installer\Installer.exe /s /l C:\held.log
        tree {folder}
        release-file {journal}
        on-window "{prompt}" esc
        run installer\Installer.exe
        tree {folder}
    """.format(journal=journal, prompt=PROMPT, folder=FOLDER), prepare=prepare)

    old = expected.get("old")
    killed, shared, _, held, after = (runs(s.transcript) + [[]] * 5)[:5]
    first_kill, after_shared, second_kill, after_held, last = (trees(s.transcript) + [None] * 5)[:5]
    s.check.that("the kill left a half-done swap", first_kill and without_stage(first_kill) != old,
                 "neither old nor new", first_kill)
    s.check.equal("journal shared: the swap undone before the prompt, nothing lost", old, without_stage(after_shared))
    s.check.equal("journal shared: the prompt cancelled", 1, exit_code(shared))
    s.check.equal("journal held: exit status", 2, exit_code(held))
    # The driver cannot read the journal that it holds itself: its name only.
    unread = {name: value for name, value in (second_kill or {}).items() if name != STAGE + "\\journal"}
    s.check.equal("journal held: nothing touched", unread, {name: value for name, value in (after_held or {}).items()
                                                           if name != STAGE + "\\journal"})
    s.check.that("journal held: the journal stays", after_held and STAGE + "\\journal" in after_held,
                 "the journal", after_held)
    lines, shown = logged_run(s, "journal held", held, r"C:\held.log")
    s.check.that("journal held: the message names the journal and the reason",
                 len(shown) == 1 and shown[0].startswith(UNREADABLE % journal) and len(shown[0]) > len(
                     UNREADABLE % journal), UNREADABLE % journal + "<reason> ...", shown)
    s.check.equal("journal held: the run ends there", "exit status 2", lines[-1] if lines else None)
    s.check.equal("journal let go: the next run undoes the swap", (1, old), (exit_code(after), last))


@scenario("winxp", "win98")
def server_started_again_after_cancel_or_files_in_use(s):
    """Cancel at the prompt ends the run with the installation as it was
    and the server never stopped: the upgrade stops it only once its new
    files are staged. "Access denied to file(s) ...", when the
    administration program is held, comes after that stop: the server is
    started again and the log says so."""
    expected, prepare = lay_out(s)
    admin = FOLDER + r"\MwAdmin.exe"
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        on-window "{prompt}" press 2
        run installer\Installer.exe /l C:\cancel.log
        hold-file {admin}
        on-window "{prompt}" press 1
        on-window "Access denied" press 1
        run installer\Installer.exe /l C:\in_use.log
        {started}
        release-file {admin}
        tree {folder}
    """.format(prompt=PROMPT, started=server_started(s.is_nt), admin=admin, folder=FOLDER), prepare=prepare)

    log = s.log
    cancelled, in_use = (runs(s.transcript) + [[]] * 2)[:2]
    s.check.equal("exit statuses: cancelled, files in use", [1, 2], [exit_code(cancelled), exit_code(in_use)])
    starts, stops = log.find("server", "started"), log.find("server", "stopped")
    s.check.equal("server stops and starts: registered, then a stop and a start by the run with files in use",
                  (2, 1), (len(starts), len(stops)))
    in_use_began = in_use[0]["t"] if in_use else None
    s.check.that("the server stopped by the run with files in use alone, and started again after it",
                 len(starts) == 2 and len(stops) == 1 and in_use_began is not None
                 and in_use_began < stops[0].tick < starts[1].tick, "a stop and then a start after tick %s"
                 % in_use_began, (starts, stops))
    again = "nothing changed: the server of %s was started again" % FOLDER
    for what, path, end in (("cancelled", r"C:\cancel.log", ["prompt: cancelled", "exit status 1"]),
                            ("files in use", r"C:\in_use.log", [again, "exit status 2"])):
        lines = run_log(s, path) or []
        s.check.equal("%s: the log" % what, end, lines[-2:])
    s.check.equal("the installation as it was", expected.get("old"), (trees(s.transcript) or [None])[-1])


@scenario("winxp", "win98")
def held_server_file_in_an_unattended_run(s):
    """The server's own file (the branded name) held by another program
    through an unattended, branded upgrade with a log: the swap fails and
    is undone, the installed branding file included; the restart fails on
    the held file and the log says so, with no box of any kind."""
    server = FOLDER + r"\MwPro.exe"
    with open(s.config["samples"]["server"], "rb") as program:
        expected, prepare = lay_out(s, extra={"MwPro.exe": program.read(), "mw3ras.lib": b"the old branding"})
    s.run(registration(FOLDER, False, s.is_nt) + r"""
        hold-file {server}
        run e2e_branded\Installer.exe /s /l C:\held_server.log
        release-file {server}
        tree {folder}
    """.format(server=server, folder=FOLDER), prepare=prepare)

    run = (runs(s.transcript) + [[]])[0]
    lines, shown = logged_run(s, "held server", run, r"C:\held_server.log")
    s.check.equal("exit status", 2, exit_code(run))
    s.check.equal("the installation as it was, its branding file included", expected.get("old"),
                  (trees(s.transcript) or [None])[-1])
    s.check.equal("the log's last steps", [
        "message: Error launching command: %s " % server,
        "the server of %s could not be started again" % FOLDER,
        "message: " + NOT_STARTED,
        "exit status 2"], lines[-4:])
    s.check.equal("no window of any program", [], windows_of(run))


@scenario("winxp", "win98")
def undo_that_cannot_finish(s):
    """An unattended upgrade fails at MwAdmin.exe, held by another program
    (a reader that lets others read it: one that does not cannot have the
    file fingerprinted, and is refused before the first move);
    meanwhile another program took the first set-aside file (the test
    build waits at its second move while the driver opens it). The undo
    puts back all it can, leaves no name without a file, says what it could
    not put back, and starts the server, whose own file is back. Once both
    are let go the next run finishes the undo."""
    expected, prepare = lay_out(s)
    admin, set_aside = FOLDER + r"\MwAdmin.exe", FOLDER + "\\" + STAGE + "\\old"
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        hold-file-shared {admin}
        set-env INSTALLER_TEST_PAUSE_AT_MOVE 2
        set-env INSTALLER_TEST_PAUSE_SIGNAL {signal}
        run-hold-when {signal} {set_aside} e2e_crash_points\Installer.exe /s /l C:\undo.log
        set-env INSTALLER_TEST_PAUSE_AT_MOVE
        {started}
        tree {folder}
        release-all
        on-window "{prompt}" esc
        run installer\Installer.exe
        tree {folder}
    """.format(admin=admin, signal=PAUSE_SIGNAL, set_aside=set_aside, started=server_started(s.is_nt),
               folder=FOLDER, prompt=PROMPT), prepare=prepare)

    t, old = s.transcript, expected.get("old")
    failed, finished = (steps(t, "run-hold-when") + [[]])[0], (runs(t) + [[]])[0]
    held = [record["path"] for record in t.events("held")]
    s.check.equal("the driver took one set-aside file at the pause", 1, len(held))
    lines, shown = logged_run(s, "undo", failed, r"C:\undo.log")
    s.check.equal("exit status", 2, exit_code(failed))
    s.check.that("the messages: the file that could not be replaced, then the one not put back",
                 len(shown) == 2 and shown[0].startswith("Couldn't replace the file '%s'" % admin)
                 and shown[1].startswith("Couldn't put back the file '%s" % FOLDER), "two messages", shown)
    s.check.equal("the server started again, its own file being back",
                  "the server of %s was started again" % FOLDER, lines[-2] if len(lines) > 1 else None)
    starts, stops = s.log.find("server", "started"), s.log.find("server", "stopped")
    s.check.that("the server started after its stop", len(stops) > 0 and len(starts) > 1
                 and starts[1].tick > stops[0].tick, "a start after the stop", (starts, stops))
    after_undo, last = (trees(t) + [None] * 2)[:2]
    s.check.equal("no name without a file", sorted(old or {}), sorted(without_stage(after_undo)))
    s.check.equal("the next run finishes the undo", (1, old), (exit_code(finished), last))


def crafted_journal(names):
    """A whole journal (its CRC-32 right) that names each of names, as if an
    old file of 5 bytes was there and the new one were 6 bytes."""
    body = b"MWJ3"
    for name in names:
        encoded = name.encode("latin-1")
        body += (bytes([len(encoded)]) + encoded + (6).to_bytes(4, "little") + (0).to_bytes(4, "little") + b"\1"
                 + (5).to_bytes(4, "little") + (0).to_bytes(4, "little"))
    body += b"\0"
    return body + zlib.crc32(body).to_bytes(4, "little")


@scenario("winxp", "win98")
def journal_naming_a_file_outside_the_folder(s):
    """A stage whose whole journal names ..\\..\\windows\\system32\\evil.dll,
    with a file of the system there and a folder in the installation that
    an undo would move it into: the run refuses the journal with its
    message and ends with 2; the system's file, the installation and the
    stage stay as they were."""
    expected, prepare_installation = lay_out(s)
    evil = r"..\..\windows\system32\evil.dll"
    system_file = r"C:\windows\system32\evil.dll"

    def prepare(session):
        prepare_installation(session)
        stage = session.host_path(FOLDER + "\\" + STAGE)
        for folder in ("new", "old", os.path.join("..", "windows", "system32")):
            os.makedirs(os.path.join(stage, folder), exist_ok=True)
        with open(os.path.join(stage, "journal"), "wb") as journal:
            journal.write(crafted_journal([evil]))
        with open(session.host_path(system_file), "wb") as planted:
            planted.write(b"the system's own")

    s.run(registration(FOLDER, False, s.is_nt) + r"""
        tree {folder}
        file-info {system}
        run installer\Installer.exe /s /l C:\crafted.log
        tree {folder}
        file-info {system}
    """.format(folder=FOLDER, system=system_file), prepare=prepare)

    run = (runs(s.transcript) + [[]])[0]
    lines, shown = logged_run(s, "crafted journal", run, r"C:\crafted.log")
    s.check.equal("exit status", 2, exit_code(run))
    journal = FOLDER + "\\" + STAGE + "\\journal"
    s.check.equal("the message", ["The journal '%s' names '%s', which is not a plain file name: nothing was changed."
                                  % (journal, evil)], shown)
    before, after = (trees(s.transcript) + [None] * 2)[:2]
    lock = STAGE + "\\lock"
    s.check.equal("the installation and the stage as they were", before,
                  {name: value for name, value in (after or {}).items() if name != lock})
    system = [(record["exists"], record.get("crc32")) for record in s.transcript.events("file")]
    s.check.equal("the system's file untouched", [(True, zlib.crc32(b"the system's own"))] * 2, system)


@scenario("winxp")
def run_mutex_taken_first_by_a_user_holds_no_run_up(s):
    """A program without administrator rights makes the run's mutex first
    and owns it: once owned by its own user, once with an empty access
    list that lets nobody open it. An unattended fresh setup with a log
    runs to its end each time, and its log says the mutex was passed
    over. (Under Wine every process has the same token: what makes the
    mutex someone else's is its owner, or the list that shuts the
    installer out.)"""
    name = mutex_name(s)
    s.run((FORGET_PRODUCT + r"""
        hold-mutex {name} user
        run installer\Installer.exe /s /l C:\owned.log
        release-mutex {name}
        {forget}
        hold-mutex {name} no-access
        run installer\Installer.exe /s /l C:\no-access.log
    """).format(name=name, forget=FORGET_PRODUCT))
    t = s.transcript
    s.check.equal("the mutex made first, twice", [True, True], [record.get("made") for record in t.events("hold-mutex")])
    s.check.equal("exit statuses", [0, 0], [exit_code(run) for run in runs(t)])
    passed_over = [[line for line in run_log(s, log) or [] if "mutex" in line or "another installer" in line]
                   for log in (r"C:\owned.log", r"C:\no-access.log")]
    s.check.equal("what the logs say of the mutex", [["mutex %s passed over: not an administrator's" % name]] * 2,
                  passed_over)
