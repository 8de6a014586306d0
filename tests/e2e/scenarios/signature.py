"""The installer's check of its own signature. The signed release build
with one bit changed in its product archive and its check values made anew
(so that the payload check finds nothing): Windows' WinVerifyTrust finds
that the signature no longer matches, and the run stops with exit status 2
before anything is written, in a box or, unattended, in the log. The signed
build where the system has no wintrust.dll runs as an unsigned one does,
its log saying that the signature was not checked."""

from harness.registry import scenario
from scenarios.payload_check import family_of, run_log, steps_of_log
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, TEMP_FOLDER
from scenarios.upgrade import exit_code, message, runs, windows_of

CHANGED = ("The installer '%s' was changed after it was signed: its signature no longer matches it.\n"
           "Please download the installer again.")
BAD_DIGEST = "signature: does not match the file (WinVerifyTrust 0x80096010)"


@scenario("winxp")
def changed_signed_installer_is_refused_by_its_signature(s):
    family = family_of(s)
    s.run((FORGET_PRODUCT + r"""
        on-window "was changed after it was signed" press 1
        run e2e_signed_changed_131\Installer.exe
        run e2e_signed_changed_131\Installer.exe /s /l C:\changed.log
        dir {temp}
        dir {folder}
        run e2e_signed_without_wintrust\Installer.exe /s /l C:\unchecked.log
    """).format(temp=TEMP_FOLDER, folder=INSTALL_FOLDER))
    t, log = s.transcript, s.log
    boxed, unattended = (runs(t) + [[]] * 2)[:2]
    s.check.equal("exit statuses", [2, 2, 0], [exit_code(run) for run in runs(t)])
    path = r"C:\e2e\e2e_signed_changed_131\Installer.exe"
    s.check.equal("the changed installer's box", [("Installer", [CHANGED % path])],
                  [(window["title"], message(window)) for window in windows_of(boxed)])
    s.check.equal("the unattended run's windows", [], windows_of(unattended))
    s.check.equal("the unattended run's log", [
        r'start: "e2e_signed_changed_131\Installer.exe" /s /l C:\changed.log',
        family,
        BAD_DIGEST,
        "message: " + (CHANGED % path).replace("\n", " "),
        "exit status 2",
    ], steps_of_log(run_log(s, r"C:\changed.log") or [], family))
    s.check.equal("the temporary folder and the installation folder after both runs", [False, False],
                  [d["exists"] for d in t.events("dir")])
    s.check.equal("setup programs started: the unchecked build's alone", 1, len(log.find("setup", "started")))
    lines = run_log(s, r"C:\unchecked.log") or []
    s.check.equal("without wintrust.dll the log says the signature was not checked",
                  ["signature: not checked, this Windows has no wintrust.dll"],
                  [line for line in lines if line.startswith("signature: ")])
