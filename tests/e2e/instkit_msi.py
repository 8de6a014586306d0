#!/usr/bin/python3
"""instkit_msi.py INSTKIT ACTION.dll VERSIONED.exe NEWER.exe UNVERSIONED.exe

instkit msi on this build's installers, the MSI read back with msitools'
msiinfo, a reader independent of instkit: the installer carried as a file,
the deferred custom action without impersonation from the custom action
DLL, the product version from the installer's, an upgrade code derived
from the product name (the same for every version) or the one given, the
major upgrade, no entry of its own in Add/Remove Programs; signed with a
throw-away key, as osslsigncode reads it; the faults named."""

import os
import shutil
import subprocess
import sys

from checklist import check, failures, run_in_scratch

INSTKIT, ACTION, VERSIONED, NEWER, UNVERSIONED = sys.argv[1:6]
# Windows Installer's custom action type: a DLL from the Binary table (1),
# deferred (1024), without impersonation (2048).
DEFERRED_DLL_AS_SYSTEM = 1 + 1024 + 2048


def run(*command):
    done = subprocess.run(list(command), capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def table(msi, name):
    """The rows of an MSI's table as lists of fields (msiinfo export: two
    header lines and the table's name line before the rows)."""
    status, text = run("msiinfo", "export", msi, name)
    if status != 0:
        failures.append("msiinfo export %s %s: %s" % (msi, name, text))
        return []
    return [line.split("\t") for line in text.split("\r\n" if "\r\n" in text else "\n")[3:] if line]


def properties(msi):
    return {row[0]: row[1] for row in table(msi, "Property")}


def msi(scratch, name, installer, *options):
    path = os.path.join(scratch, name)
    status, text = run(INSTKIT, "msi", "-o", path, installer, "--action", ACTION, *options)
    check("instkit msi %s: exit status" % name, (0, ""), (status, "" if status == 0 else text))
    return path


def made_msis(scratch):
    older = msi(scratch, "older.msi", VERSIONED)
    newer = msi(scratch, "newer.msi", NEWER)
    given = msi(scratch, "given.msi", VERSIONED, "--upgrade-code", "{6b4f3c2a-1d2e-4f50-9a8b-0c1d2e3f4a5b}")
    old, new = properties(older), properties(newer)
    check("product versions", ("3.2.1.0", "3.3.0.0"), (old.get("ProductVersion"), new.get("ProductVersion")))
    check("one upgrade code for every version, derived from the product name", True,
          bool(old.get("UpgradeCode")) and old.get("UpgradeCode") == new.get("UpgradeCode"))
    check("product codes differ between versions", True, old.get("ProductCode") != new.get("ProductCode"))
    check("the upgrade code given", "{6B4F3C2A-1D2E-4F50-9A8B-0C1D2E3F4A5B}", properties(given).get("UpgradeCode"))
    check("no second entry in Add/Remove Programs, installed for the machine", ("1", "1"),
          (old.get("ARPSYSTEMCOMPONENT"), old.get("ALLUSERS")))
    check("the installer carried as a file", [["InstallerExe", "Installer.exe"]],
          [[row[0], row[2].split("|")[-1]] for row in table(older, "File")])
    check("the installer's size", os.path.getsize(VERSIONED), int((table(older, "File") + [[0] * 4])[0][3]))
    actions = {row[0]: row[1:4] for row in table(older, "CustomAction")}
    check("the custom action: deferred, as the system, from the DLL",
          [str(DEFERRED_DLL_AS_SYSTEM), "RunInstallerDll", "RunInstaller"], actions.get("RunInstaller"))
    check("what the custom action is given", "[#InstallerExe]|[MsiLogFileLocation]|[TempFolder]",
          (actions.get("RunInstallerData") or [None] * 3)[2])
    sequence = {row[0]: (row[1], int(row[2])) for row in table(older, "InstallExecuteSequence")}
    check("the data before the action, the action after the files, neither on removal", True,
          sequence.get("RunInstallerData", ("", 0))[1] < sequence.get("RunInstaller", ("", 0))[1]
          and sequence.get("InstallFiles", ("", 99999))[1] < sequence.get("RunInstaller", ("", 0))[1]
          and sequence.get("RunInstaller", ("",))[0] == "NOT REMOVE")
    check("the major upgrade: older versions found and removed after the new one is in", True,
          any(row[0] == old.get("UpgradeCode") and row[2] == "3.2.1.0" for row in table(older, "Upgrade"))
          and "RemoveExistingProducts" in sequence)
    check("the custom action DLL in the Binary table", ["RunInstallerDll"], [row[0] for row in table(older, "Binary")])


def faults(scratch):
    key, cert, p12 = (os.path.join(scratch, name) for name in ("key.pem", "cert.pem", "release.p12"))
    password = os.path.join(scratch, "release.pass")
    with open(password, "w") as secret:
        secret.write("secret words")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=Instkit Test Signer/O=Example", "-keyout", key, "-out", cert)
    run("openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout", "file:" + password)
    signed = msi(scratch, "signed.msi", VERSIONED, "--pkcs12", p12, "--password-file", password)
    status, text = run("osslsigncode", "verify", "-in", signed, "-CAfile", cert)
    check("osslsigncode verifies the signed MSI", (0, True), (status, "Signature verification: ok" in text))
    out = os.path.join(scratch, "none.msi")
    for arguments, expected_status, shown in [
        ([UNVERSIONED], 1, "has no version: build it with instkit build --version"),
        ([VERSIONED, "--upgrade-code", "not-a-guid"], 2, "--upgrade-code 'not-a-guid' is not a GUID"),
        ([VERSIONED, "--action", os.path.join(scratch, "absent.dll")], 1, "absent.dll"),
        ([], 2, "INSTALLER.exe is missing"),
    ]:
        status, text = run(INSTKIT, "msi", "-o", out, *arguments)
        check("instkit msi %s" % " ".join(arguments), (expected_status, True), (status, shown in text))
    check("no MSI after a failure", False, os.path.exists(out))


run_in_scratch("instkit-msi-", made_msis, faults)
