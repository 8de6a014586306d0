"""A download damaged in transit: the delivered installer with one bit
changed in its setup archive (resource 130) or its product archive (131),
the check values (132) as built. It is refused before anything is written,
stopped or started, with exit status 2; the log of an unattended run says
why instead of a box, and the log of a clean upgrade tells each step."""

import os
import re

from harness.registry import scenario
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, PRODUCT_KEY, TEMP_FOLDER, lower
from scenarios.upgrade import (BRANDED_SERVER, PAGE, SERVER, crc32_of, exit_code, files, message, product_values,
                               runs, windows_of)

DAMAGED = ("The installer '%s' is damaged: its data resource %d does not match the check value it was built "
           "with.\nPlease download the installer again.")
STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ")
# The lines logged once per file of the product, and the one step that a
# run of them stands for.
PER_FILE_STEPS = {"replaced ": "replaced each file of the product", "put back ": "put back each file set aside"}
# The folder an earlier run left goes aside under the first free number.
ASIDE_STEP = r"temporary folder: C:\mw_tmp was there already, moved aside"


SUMMARY = re.compile(r"^summary: route=(?P<route>none|upgrade|setup|upgrade,setup) old-version=(?P<old>\S+) "
                     r"new-version=(?P<new>\S+) seconds=(?P<seconds>\d+) exit-status=(?P<status>\d+)$")


def log_runs(s, windows_path):
    """The runs of a run log, each its lines without their time stamps;
    None when there is no such file. Runs are parted by one empty line;
    every other line carries a stamp, and a summary line, of its form, is
    the last of its run."""
    try:
        with open(s.host_path(windows_path), encoding="latin-1", newline="") as log:
            lines = log.read().split("\r\n")
    except FileNotFoundError:
        return None
    s.check.equal("%s ends with a line break" % windows_path, "", lines[-1])
    runs = [[]]
    for line in lines[:-1]:
        if line == "" and runs[-1]:
            runs.append([])
        else:
            runs[-1].append(line)
    s.check.equal("%s: lines without a time stamp" % windows_path, [],
                  [line for run in runs for line in run if not STAMP.match(line)])
    runs = [[STAMP.sub("", line) for line in run] for run in runs]
    s.check.equal("%s: summaries not of their form, or not last in their run" % windows_path, [],
                  [line for run in runs for i, line in enumerate(run)
                   if line.startswith("summary: ") and (not SUMMARY.match(line) or i != len(run) - 1)])
    return runs


def run_log(s, windows_path):
    """The lines of a run log (log_runs) one after another, each summary as
    the exit status it gives ("exit status 0"); None when there is no such
    file."""
    runs = log_runs(s, windows_path)
    if runs is None:
        return None
    summary = lambda line: SUMMARY.match(line)
    return [("exit status " + summary(line).group("status")) if summary(line) else line
            for run in runs for line in run]


def steps_of_log(lines, family):
    """A run log's lines as steps: the Windows version as its family alone,
    and each run of per-file lines (the files a swap replaced, or those an
    undo put back) as one step; the temporary folder moved aside without
    the name it went to."""
    steps = []
    for line in lines:
        if line.startswith("Windows ") and line.endswith(family + " family"):
            line = family
        if line.startswith(ASIDE_STEP + " to "):
            line = ASIDE_STEP
        for start, step in PER_FILE_STEPS.items():
            if line.startswith(start):
                line = step
        if not (line in PER_FILE_STEPS.values() and steps and steps[-1] == line):
            steps.append(line)
    return steps


# The log line of a new server that kept running through the settle time
# of the test builds.
NEW_SERVER_RUNS = "the new server of %s still runs after 2 s"


def family_of(s):
    """The family that the Windows version line of a run log names."""
    return "NT" if s.is_nt else "9x"


def upgrade_log_start(s, build, log_path, folder, recovered=(), running=False,
                      probe="1: nothing in use", staged=True):
    """The steps (see steps_of_log) with which the log of an unattended
    upgrade by build's installer into folder begins: the steps recovered of
    an earlier run's upgrade, the temporary folder made, the product
    archive written out; then, once its files are staged (staged), the
    running server stopped and the in-use check's last probe."""
    if s.is_nt:
        temp_folder = [r"temporary folder: made C:\mw_tmp for Administrators and SYSTEM alone"]
    else:
        temp_folder = [r"temporary folder: made C:\mw_tmp"]
    return ([r'start: "%s\Installer.exe" /s /l %s' % (build, log_path), family_of(s),
             "installation registered in '%s'" % folder] + list(recovered) + [
        "payload check: no damage found",
    ] + temp_folder + [
        "route: upgrade",
        "data resource 129: not carried",
        r"wrote data resource 131 to C:\mw_tmp\data.z",
    ] + ((["a program of the product is running: stopping the server"] if running else [])
         + ["in-use check, probe " + probe] if staged else []))


def damaged_upgrade_log(build, family):
    """The steps of the log C:\\damaged.log of an unattended upgrade by
    build's installer, whose product archive (131) is damaged."""
    return [
        r'start: "%s\Installer.exe" /s /l C:\damaged.log' % build,
        family,
        "installation registered in '%s'" % INSTALL_FOLDER,
        "payload check: data resource 131 does not match its check value",
        "message: " + (DAMAGED % (r"C:\e2e\%s\Installer.exe" % build, 131)).replace("\n", " "),
        "exit status 2",
    ]


def entries_of_log(lines, start):
    """What follows start on each of the log's lines that begin with it
    (the file of each "replaced " line, the text of each "message: "), in
    their order."""
    return [line[len(start):] for line in lines if line.startswith(start)]


def broadcasts_during(transcript, run):
    if not run:
        return None
    begin, end = run[0]["t"], run[-1]["t"]
    return [record["wParam"] for record in transcript.events("broadcast") if begin <= record["t"] <= end]


@scenario("winxp", "win98")
def damaged_installer_is_refused_before_anything_is_touched(s):
    """A fresh setup from an installer whose setup archive is damaged shows
    the message and runs no setup program; an unattended upgrade from one
    whose product archive is damaged, with a log, shows nothing, touches
    nothing of the installation and logs why. A clean unattended upgrade
    with a log follows. Last, both unattended runs again with a log in a
    folder that does not exist: still no box, and the upgrade is done. And
    the installer branded in place after the build upgrades."""
    family = family_of(s)
    s.run((FORGET_PRODUCT + r"""
        on-window "is damaged" press 1
        run e2e_flipped_130\Installer.exe
        dir {temp}
        run installer\Installer.exe
        write-file "{server}" stale
        file-info "{page}"
        run e2e_flipped_131\Installer.exe /s /l C:\damaged.log
        file-info "{server}"
        file-info "{page}"
        dir {temp}
        reg-dump {key}
        run installer\Installer.exe /s /l C:\upgrade.log
        file-info "{server}"
        reg-dump {key}
        run e2e_flipped_131\Installer.exe /s /l C:\missing\damaged.log
        run installer\Installer.exe /s /l C:\missing\upgrade.log
        run e2e_branded_in_place\Installer.exe /s
        file-info "{branded_server}"
    """).format(branded_server=BRANDED_SERVER, temp=TEMP_FOLDER, server=SERVER, page=PAGE, key=PRODUCT_KEY))
    t, log = s.transcript, s.log
    fresh, setup_run, upgrade, clean, unlogged_damaged, unlogged_clean, branded = (runs(t) + [[]] * 7)[:7]
    s.check.equal("exit statuses", [2, 0, 2, 0, 2, 0, 0], [exit_code(run) for run in runs(t)])

    # The damaged fresh setup.
    s.check.equal("the damaged fresh setup's windows",
                  [("Installer", [DAMAGED % (r"C:\e2e\e2e_flipped_130\Installer.exe", 130)])],
                  [(window["title"], message(window)) for window in windows_of(fresh)])
    s.check.equal("broadcasts of the damaged runs", [[], []],
                  [broadcasts_during(t, fresh), broadcasts_during(t, upgrade)])
    s.check.equal("temporary folder after each damaged run", [False, False], [d["exists"] for d in t.events("dir")])
    s.check.equal("setup programs started", 1, len(log.find("setup", "started")))

    # The damaged unattended upgrade: nothing of the installation touched.
    s.check.equal("the damaged upgrade's windows", [], windows_of(upgrade))
    server, page = files(t, SERVER), files(t, PAGE)
    s.check.equal("the stale server after the damaged upgrade", 5, (server + [{}])[0].get("size"))
    s.check.that("the page after the damaged upgrade", len(page) == 2 and page[0] == dict(page[1], t=page[0]["t"]),
                 "as before", page)
    dumps = product_values(t) + [{}, {}]
    s.check.that("no \"Installed\" after the damaged upgrade", "Installed" not in dumps[0], "no such value", dumps[0])
    s.check.equal("the damaged upgrade's log", damaged_upgrade_log("e2e_flipped_131", family),
                  steps_of_log(run_log(s, r"C:\damaged.log") or [], family))

    # The clean upgrade, step by step.
    s.check.equal("the server after the clean upgrade", crc32_of(s.config["samples"]["server"]),
                  (server + [{}, {}])[1].get("crc32"))
    s.check.equal("Installed after the clean upgrade", 1, dumps[1].get("Installed"))
    s.check.equal("the clean upgrade's log", upgrade_log_start(s, "installer", r"C:\upgrade.log", INSTALL_FOLDER) + [
        "replaced each file of the product",
        NEW_SERVER_RUNS % INSTALL_FOLDER,
        "exit status 0",
    ], steps_of_log(run_log(s, r"C:\upgrade.log") or [], family))
    replaced = entries_of_log(run_log(s, r"C:\upgrade.log") or [], "replaced ")
    s.check.equal("the files the clean upgrade replaced",
                  sorted(lower(INSTALL_FOLDER + "\\" + os.path.basename(path).replace("MailWarden.exe", "mailwarden.exe"))
                         for path in s.config["product"]),
                  sorted(lower(path) for path in replaced))

    # A log that cannot be written: no box either, and the upgrade is done.
    s.check.equal("windows of the unattended runs whose log cannot be written", [[], []],
                  [windows_of(unlogged_damaged), windows_of(unlogged_clean)])
    s.check.equal("the folder of the unwritable log", None, s.listing(r"C:\missing"))

    # Branded in place after the build: the archives and their values are
    # as built, and the upgrade writes the server under the branded name.
    s.check.equal("windows of the upgrade by the installer branded in place", [], windows_of(branded))
    s.check.equal("the branded server", crc32_of(s.config["samples"]["server"]),
                  (files(t, BRANDED_SERVER) + [{}])[0].get("crc32"))


@scenario("winxp")
def damaged_build_without_a_setup_archive_is_refused(s):
    """A build made without a setup archive carries check values too: one
    bit changed in its product archive stops an unattended upgrade before
    anything is touched, with exit status 2 and the reason in the log."""
    family = family_of(s)
    s.run(FORGET_PRODUCT + r"""
        run installer\Installer.exe
        run e2e_flipped_no_setup_131\Installer.exe /s /l C:\damaged.log
    """)
    t = s.transcript
    s.check.equal("exit statuses", [0, 2], [exit_code(run) for run in runs(t)])
    s.check.equal("the damaged upgrade's log", damaged_upgrade_log("e2e_flipped_no_setup_131", family),
                  steps_of_log(run_log(s, r"C:\damaged.log") or [], family))
