"""The MSI that instkit msi makes, under Wine's msiexec as Group Policy runs
one (/i, quiet, with a verbose log): on a clean machine its installer runs
the silent fresh setup; a newer MSI upgrades the installation and replaces
the older MSI's registration; while another installer runs, a newer one
still fails and its log gives the installer's status and message; /x
removes the MSI's registration and leaves the product installed.

The failure comes after the upgrade: Wine's rollback of a failed MSI drops
the registration of the upgrade code that the installed MSI shares with
it, and a later major upgrade then no longer finds the installed MSI
(Windows Installer's rollback keeps it)."""

import shutil
import subprocess

from harness.registry import scenario
from scenarios.deployment import UNINSTALL_KEY, dumps
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, PRODUCT_KEY
from scenarios.upgrade import exit_code, runs
from scenarios.upgrade_faults import server_started

MSIEXEC = r"C:\windows\system32\msiexec.exe"
PAUSE_SIGNAL = r"C:\pause.signal"
MSI_UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\%s"
DEPLOY_FOLDER = r"C:\Program Files\MailWarden deployment"


def product_code(msi):
    done = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True)
    for line in done.stdout.splitlines():
        if line.startswith("ProductCode\t"):
            return line.split("\t")[1].strip()
    return None


def msi_log(s, windows_path):
    """The lines of an MSI's log (Wine writes it in the ANSI code page)."""
    try:
        with open(s.host_path(windows_path), encoding="latin-1") as log:
            return [line.rstrip("\r\n") for line in log]
    except FileNotFoundError:
        return []


def installer_lines(lines):
    return [line for line in lines if line.startswith("MailWarden installer: ")]


@scenario("winxp")
def msi_deploys_upgrades_and_is_removed(s):
    msis = s.config["msis"]
    old_code, new_code, newest_code = (product_code(msis[build]) for build in ("e2e_silent", "e2e_newer", "e2e_newest"))

    def prepare(session):
        for build in ("e2e_silent", "e2e_newer", "e2e_newest"):
            shutil.copy(msis[build], session.host_path(r"C:\%s.msi" % build))

    s.run(FORGET_PRODUCT + r"""
        reg-delete {uninstall}
        run {msiexec} /i C:\e2e_silent.msi /qn /l*v C:\clean.log
        reg-dump {key}
        reg-dump {old}
        run {msiexec} /i C:\e2e_newer.msi /qn /l*v C:\upgrade.log
        reg-dump {key}
        reg-dump {old}
        reg-dump {new}
        dir "{deploy}"
        set-env INSTALLER_TEST_PAUSE_AT_MOVE 1
        set-env INSTALLER_TEST_PAUSE_SIGNAL {signal}
        run-background e2e_crash_points\Installer.exe /s
        set-env INSTALLER_TEST_PAUSE_AT_MOVE
        wait-file {signal}
        run {msiexec} /i C:\e2e_newest.msi /qn /l*v C:\another.log
        reg-dump {newest}
        delete-file {signal}
        {started}
        run {msiexec} /x C:\e2e_newer.msi /qn /l*v C:\remove.log
        reg-dump {key}
        reg-dump {new}
        dir "{deploy}"
        dir "{folder}"
    """.format(msiexec=MSIEXEC, key=PRODUCT_KEY, uninstall=UNINSTALL_KEY, signal=PAUSE_SIGNAL,
               started=server_started(s.is_nt), old=MSI_UNINSTALL % old_code, new=MSI_UNINSTALL % new_code,
               newest=MSI_UNINSTALL % newest_code, deploy=DEPLOY_FOLDER, folder=INSTALL_FOLDER), prepare=prepare)
    t = s.transcript
    # msiexec ends 1603 (a fatal error) when an action fails.
    s.check.equal("msiexec's statuses: clean machine, upgrade, another installer running, removal",
                  [0, 0, 1603, 0], [exit_code(run) for run in runs(t)])
    s.check.equal("windows of any program", [], t.windows())

    product = [(values or {}).get("Version") for values in dumps(t, PRODUCT_KEY)]
    s.check.equal("the product's Version: after the clean machine, the upgrade, the removal",
                  ["3.2.1.0", "3.3.0.0", "3.3.0.0"], product)
    old, new, newest = (dumps(t, MSI_UNINSTALL % code) for code in (old_code, new_code, newest_code))
    s.check.equal("the older MSI's registration: hidden from Add/Remove Programs, then replaced by the newer",
                  [1, None], [(old[0] or {}).get("SystemComponent") if old else "no dump",
                              old[1] if len(old) > 1 else "no dump"])
    s.check.equal("the newer MSI's registration: hidden after the upgrade, gone after /x", [1, None],
                  [(new[0] or {}).get("SystemComponent") if new else "no dump", new[1] if len(new) > 1 else "no dump"])
    s.check.equal("the failed MSI's registration", [None], newest)
    listings = t.events("dir")
    s.check.equal("the MSI's copy of the installer after the upgrade and after /x, the product's files after /x",
                  [True, False, True], [record.get("exists") for record in listings])
    s.check.equal("the MSI's folder after the upgrade", ["Installer.exe"], (listings + [{}])[0].get("names"))

    clean = installer_lines(msi_log(s, r"C:\clean.log"))
    s.check.that("the clean machine's MSI log: the silent fresh setup, status 0",
                 any("exit status 0 (done); the MSI succeeds" in line for line in clean)
                 and any("summary: route=setup old-version=none new-version=3.2.1.0" in line for line in clean),
                 "both lines", clean)
    another = installer_lines(msi_log(s, r"C:\another.log"))
    s.check.that("the MSI log of the run beside another installer: the status, its meaning and the message",
                 any("exit status 1618 (another installer is running: nothing changed; try again later); the MSI "
                     "fails" in line for line in another)
                 and any("message: Another installer is running" in line for line in another), "both lines", another)
    upgrade = installer_lines(msi_log(s, r"C:\upgrade.log"))
    s.check.that("the upgrade's MSI log: status 0, from 3.2.1.0 to 3.3.0.0",
                 any("summary: route=upgrade old-version=3.2.1.0 new-version=3.3.0.0" in line for line in upgrade),
                 "the summary", upgrade)
    s.check.equal("the removal ran no installer", [], installer_lines(msi_log(s, r"C:\remove.log")))
