"""The upgrade's whole run around the transaction: a killed run's stage is
mended only with the product stopped, and whichever run mends it starts
again what the killed run had stopped; a new server must keep running
before the upgrade commits; a folder never gives way to a file."""

import os
import re
import zlib

from harness.registry import scenario
from scenarios.payload_check import run_log
from scenarios.setup import PRODUCT_KEY
from scenarios.upgrade import PROMPT, exit_code, runs
from scenarios.upgrade_faults import (KILL_VARIABLE, STAGE, migrated, old_installation, product_files,
                                      registration, server_started, trees, upgraded)

FOLDER = r"C:\MailWarden"


def lay_out(s):
    expected = {}

    def prepare(session):
        expected["old"] = old_installation(s, session.host_path(FOLDER))
    return expected, prepare


def in_order(lines, wanted):
    """The lines of wanted that appear in lines in that order, so that a
    check shows the first one missing."""
    found, at = [], 0
    for line in wanted:
        while at < len(lines) and lines[at] != line:
            at += 1
        if at == len(lines):
            break
        found.append(line)
    return found


@scenario("winxp")
def server_restarted_after_a_kill_is_stopped_before_the_mend(s):
    """An unattended upgrade of a running service is killed with every new
    file in place, not yet committed; the service starts again (as at boot),
    its new program holding its own file. The next unattended run stops it
    before it mends the stage, so that every name goes back, then upgrades:
    status 0, the new installation whole, the server running."""
    expected, prepare = lay_out(s)
    moves = 2 * len(product_files(s))
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        set-env {variable} {moves}
        run e2e_crash_points\Installer.exe /s
        set-env {variable}
        service-start MailWarden
        {started}
        run e2e_crash_points\Installer.exe /s /l C:\mend.log
        {started}
        tree {folder}
        service-query MailWarden
    """.format(variable=KILL_VARIABLE, moves=moves, started=server_started(True), folder=FOLDER), prepare=prepare)

    t = s.transcript
    killed, mending = (runs(t) + [[]] * 2)[:2]
    old = expected.get("old")
    s.check.equal("exit statuses: killed, then the mend and the upgrade", [9, 0], [exit_code(killed), exit_code(mending)])
    lines = run_log(s, r"C:\mend.log") or []
    wanted = ["a program of the product is running: stopping the server",
              "the run that left %s\\%s had stopped the server (service)" % (FOLDER, STAGE),
              "an interrupted upgrade of %s is undone" % FOLDER,
              "the upgrade of %s was undone" % FOLDER,
              "exit status 0"]
    s.check.equal("the log: the server stopped before the mend", wanted, in_order(lines, wanted))
    s.check.equal("the new installation, whole", migrated(upgraded(s, old)) if old else None,
                  (trees(t) + [None])[0])
    s.check.equal("the service runs", "running", (t.first("service") or {}).get("state"))


@scenario("winxp")
def a_mend_starts_what_the_killed_run_stopped(s):
    """An unattended upgrade stops the running service and is killed at the
    third move of its swap. The next run, interactive, mends the stage,
    starts the service that the killed run stopped at once, which the log
    says, and is cancelled at its prompt: status 1, the service running."""
    expected, prepare = lay_out(s)
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        set-env {variable} 3
        run e2e_crash_points\Installer.exe /s
        set-env {variable}
        on-window "{prompt}" esc
        run e2e_crash_points\Installer.exe /l C:\cancel.log
        {started}
        tree {folder}
        service-query MailWarden
    """.format(variable=KILL_VARIABLE, prompt=PROMPT, started=server_started(True), folder=FOLDER),
        prepare=prepare)

    t = s.transcript
    killed, cancelled = (runs(t) + [[]] * 2)[:2]
    s.check.equal("exit statuses: killed, cancelled", [9, 1], [exit_code(killed), exit_code(cancelled)])
    lines = run_log(s, r"C:\cancel.log") or []
    wanted = ["the run that left %s\\%s had stopped the server (service)" % (FOLDER, STAGE),
              "the upgrade of %s was undone" % FOLDER,
              "the server of %s was started again after the mend" % FOLDER,
              "prompt: cancelled",
              "exit status 1"]
    s.check.equal("the log: the stop the killed run recorded, and the start", wanted, in_order(lines, wanted))
    s.check.equal("the old installation", expected.get("old"), (trees(t) + [None])[0])
    s.check.equal("the service runs", "running", (t.first("service") or {}).get("state"))


@scenario("winxp")
def new_server_that_ends_at_its_start_is_undone(s):
    """An unattended upgrade of a running service to a product whose server
    ends at its start: the new server does not keep running, so the upgrade
    is undone before its commit point (the message files renamed back), the
    old server started again, and the run ends with 2, naming what failed."""
    expected, prepare = lay_out(s)
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        run e2e_server_exits\Installer.exe /s /l C:\health.log
        {started}
        tree {folder}
        service-query MailWarden
    """.format(started=server_started(True), folder=FOLDER), prepare=prepare)

    t, log = s.transcript, s.log
    run = (runs(t) + [[]])[0]
    s.check.equal("exit status", 2, exit_code(run))
    s.check.that("the new server ended at its start", log.first("server", "exited at its start service"),
                 "a log line", log.find("server"))
    lines = run_log(s, r"C:\health.log") or []
    # Whether the service manager saw the server start, or its running
    # state, before its end is a race of the server's own: each line is true.
    ended = [line for line in lines if line in ("the new server of %s ended at its start" % FOLDER,
                                                "the new server of %s could not be started" % FOLDER)
             or re.fullmatch(r"the new server of %s stopped \d+ ms after it came up" % re.escape(FOLDER), line)]
    wanted = ended[:1] + ["message: The new server '%s\\mailwarden.exe' did not keep running for 2 seconds after its start: "
              "the upgrade is undone." % FOLDER,
              "the upgrade of %s was undone" % FOLDER,
              "the server of %s was started again" % FOLDER,
              "exit status 2"]
    s.check.equal("the log: the new server's end seen", 1, len(ended))
    s.check.equal("the log: the failed new server, the undo, the old server", wanted, in_order(lines, wanted))
    s.check.equal("the old installation, message files as they were", expected.get("old"), (trees(t) + [None])[0])
    s.check.equal("the old service runs", "running", (t.first("service") or {}).get("state"))


@scenario("winxp")
def folder_where_the_new_version_has_a_file_is_refused(s):
    """The installation holds a folder docs with the administrator's notes;
    the new version has a file docs. The unattended upgrade refuses it
    before anything moves, naming the folder: status 2, the installation
    and the notes as they were."""
    expected = {}

    def prepare(session):
        expected["old"] = old_installation(s, session.host_path(FOLDER))
        notes = os.path.join(session.host_path(FOLDER), "docs", "admin-notes.txt")
        os.makedirs(os.path.dirname(notes))
        with open(notes, "wb") as output:
            output.write(b"the administrator's own")
        expected["old"].update({"docs\\": None, "docs\\admin-notes.txt": (23, zlib.crc32(b"the administrator's own"))})

    s.run(registration(FOLDER, False, s.is_nt) + r"""
        run e2e_docs_file\Installer.exe /s /l C:\docs.log
        tree {folder}
    """.format(folder=FOLDER), prepare=prepare)

    t = s.transcript
    s.check.equal("exit status", 2, exit_code((runs(t) + [[]])[0]))
    lines = run_log(s, r"C:\docs.log") or []
    wanted = ["failed: %s\\docs is a folder, where the new version has a file" % FOLDER,
              "message: '%s\\docs' is a folder, and the new version has a file of that name: nothing was changed."
              % FOLDER,
              "exit status 2"]
    s.check.equal("the log names the folder", wanted, in_order(lines, wanted))
    s.check.equal("the installation and the notes as they were", expected.get("old"), (trees(t) + [None])[0])


@scenario("winxp")
def hand_over_to_a_setup_that_cannot_run_starts_the_server_again(s):
    """Start-up stops the running service; the registered product is another
    one, so the run hands over to the fresh setup, whose setup program
    cannot be started. The old installation stands, and its server is
    started again: status 2, the log saying so."""
    expected, prepare = lay_out(s)
    s.run(registration(FOLDER, True, s.is_nt) + r"""
        reg-set {key} Product sz Other
        on-window "Error launching" press 1
        run e2e_setup_not_a_program\Installer.exe /l C:\handover.log
        {started}
        service-query MailWarden
    """.format(key=PRODUCT_KEY, started=server_started(True)), prepare=prepare)

    t = s.transcript
    s.check.equal("exit status", 2, exit_code((runs(t) + [[]])[0]))
    lines = run_log(s, r"C:\handover.log") or []
    wanted = ["a program of the product is running: stopping the server",
              "route: fresh setup",
              "nothing changed: the server of %s was started again" % FOLDER,
              "exit status 2"]
    s.check.equal("the log: the stop, the hand-over, the start", wanted, in_order(lines, wanted))
    s.check.equal("the service runs", "running", (t.first("service") or {}).get("state"))
