"""Unattended deployment, as a deployment tool runs the installer: /s on a
machine with no installation gives the setup program the arguments the
build recorded, so that it asks nothing; a build without them runs it as
before, and its log says that the setup program may ask questions. The
version the installer carries is recorded after it installed; an older
installer changes nothing unless /f forces it."""

from harness.registry import scenario
from scenarios.payload_check import SUMMARY, log_runs, run_log
from scenarios.setup import FORGET_PRODUCT, PRODUCT_KEY
from scenarios.upgrade import exit_code, runs, steps

NO_ARGUMENTS = "no setup arguments for unattended runs were built in: the setup program may ask questions"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\MailWarden"
NEWER_INSTALLED = ("A newer version of the product is installed (%s) than this installer's (%s): nothing was "
                   "changed.\nRun the installer with /f to install its version all the same.")


def setup_runs(log):
    """The sample setup's runs in the sample log, each as the list of its
    events."""
    found = []
    for line in log.find("setup"):
        if line.event.startswith("started"):
            found.append([])
        if found:
            found[-1].append(line.event)
    return found


def dumps(t, key):
    """The values of key at each reg-dump of it; None where it did not exist."""
    found = []
    for dump in steps(t, "reg-dump"):
        if any(record["event"] == "reg-key" and record["key"] == key for record in dump):
            exists = any(record["event"] == "reg-key" and record["key"] == key and record["exists"] for record in dump)
            found.append({record["name"]: record["data"] for record in dump
                          if record["event"] == "reg-value" and record["key"] == key} if exists else None)
    return found


def summary(run):
    """A run's summary line as (route, old version, new version, exit
    status), and its seconds."""
    found = SUMMARY.match(run[-1]) if run else None
    if not found:
        return None, None
    return (found.group("route"), found.group("old"), found.group("new"), int(found.group("status"))), \
        int(found.group("seconds"))


@scenario("winxp")
def silent_setup_and_versions(s):
    """/s with no installation: the build with --setup-silent-args /S gives
    them to the setup program, which installs and shows nothing, and its
    version is recorded under the product key and in the product's entry in
    Add/Remove Programs. The same version applies again; an installation
    of 3.10 (newer than 3.2.1 as numbers, not as text) refuses it with 1638
    unless /f forces it; a build without a version upgrades as before and
    leaves the recorded version alone. The delivered build, which has no
    setup arguments, runs the setup program without them and says so."""
    s.run(FORGET_PRODUCT + r"""
        reg-delete {uninstall}
        run e2e_silent\Installer.exe /s /l C:\silent.log
        reg-dump {key}
        reg-dump {uninstall}
        run e2e_silent\Installer.exe /s /l C:\silent.log
        reg-set {key} Version sz 3.10.0.0
        run e2e_silent\Installer.exe /s /l C:\silent.log
        reg-dump {key}
        run e2e_silent\Installer.exe /f /s /l C:\silent.log
        reg-dump {key}
        run installer\Installer.exe /s /l C:\silent.log
        reg-dump {key}
        {forget}
        run installer\Installer.exe /s /l C:\plain.log
    """.format(forget=FORGET_PRODUCT, key=PRODUCT_KEY, uninstall=UNINSTALL_KEY))
    t = s.transcript
    s.check.equal("exit statuses: setup, again, older, forced, without a version, setup without arguments",
                  [0, 0, 1638, 0, 0, 0], [exit_code(run) for run in runs(t)])
    versions = [(values or {}).get("Version") for values in dumps(t, PRODUCT_KEY)]
    s.check.equal("Version after the setup, the refusal, /f and the build without one",
                  ["3.2.1.0", "3.10.0.0", "3.2.1.0", "3.2.1.0"], versions)
    entry = (dumps(t, UNINSTALL_KEY) + [None])[0] or {}
    s.check.equal("the product's Add/Remove Programs entry", ("MailWarden", "3.2.1.0"),
                  (entry.get("DisplayName"), entry.get("DisplayVersion")))
    deployed = log_runs(s, r"C:\silent.log") or []
    s.check.equal("runs in the log, each after an empty line but the first",
                  ['start: "e2e_silent\\Installer.exe" /s /l C:\\silent.log'] * 4 + [
                   'start: "installer\\Installer.exe" /s /l C:\\silent.log'],
                  [(run or [None])[0].replace(" /f", "") for run in deployed])
    summaries = [summary(run) for run in deployed]
    s.check.equal("each run's summary: route, versions before and after, exit status", [
        ("setup", "none", "3.2.1.0", 0),
        ("upgrade", "3.2.1.0", "3.2.1.0", 0),
        ("none", "3.10.0.0", "3.10.0.0", 1638),
        ("upgrade", "3.10.0.0", "3.2.1.0", 0),
        ("upgrade", "3.2.1.0", "3.2.1.0", 0)], [found for found, _ in summaries])
    routed = [seconds for found, seconds in summaries if found and found[0] != "none"]
    s.check.that("seconds of the unattended runs that took a route: at least the 2 s they wait first",
                 len(routed) == 4 and all(seconds >= 2 for seconds in routed), "4, each >= 2", routed)
    setup, again, older, forced, unversioned = (deployed + [[]] * 5)[:5]
    s.check.that("the setup's log: versions and the record",
                 "version: this installer's 3.2.1.0, the installation's none (not installed)" in setup
                 and "version 3.2.1.0 recorded, also in Add/Remove Programs" in setup, "both lines", setup)
    s.check.that("the same version again: compared and recorded",
                 "version: this installer's 3.2.1.0, the installation's 3.2.1.0" in again
                 and "version 3.2.1.0 recorded, also in Add/Remove Programs" in again, "both lines", again)
    s.check.equal("the refusal's last lines: the versions, the message naming both, the status",
                  ["version: this installer's 3.2.1.0, the installation's 3.10.0.0",
                   "message: " + NEWER_INSTALLED.replace("\n", " ") % ("3.10.0.0", "3.2.1.0")],
                  older[-3:-1])
    s.check.that("/f says what it forces", "/f: version 3.2.1.0 is installed over the newer 3.10.0.0" in forced,
                 "the line", forced)
    s.check.that("the build without a version compares nothing and records nothing",
                 "version: this installer's none, the installation's 3.2.1.0" in unversioned
                 and not any(line.startswith("version 3") for line in unversioned), "no record", unversioned)
    s.check.equal("windows of any program", [], t.windows())
    silent, plain = (setup_runs(s.log) + [[], []])[:2]
    s.check.equal("the silent setup's run", ["silent", "finished 0"],
                  [event for event in silent if event in ("silent", "finished 0")])
    s.check.equal("the setup run without arguments", ["finished 0"],
                  [event for event in plain if event in ("silent", "finished 0")])
    plain_log = run_log(s, r"C:\plain.log") or []
    s.check.equal("the silent build's log: the arguments given", ["setup arguments for unattended runs: /S"],
                  [line for line in setup if line.startswith("setup arguments") or line == NO_ARGUMENTS])
    s.check.equal("the delivered build's log: the setup may ask", [NO_ARGUMENTS],
                  [line for line in plain_log if line.startswith("setup arguments") or line == NO_ARGUMENTS])
