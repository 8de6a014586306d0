"""The exit-status table (app/ExitStatus.h, and the README's copy of it):
one session makes a run end with each status the installer gives, and a
status added to the table without a run that makes it fails here."""

import os
import re

from harness.registry import scenario
from scenarios.deployment import NEWER_INSTALLED
from scenarios.setup import FORGET_PRODUCT, PRODUCT_KEY
from scenarios.upgrade import PROMPT, exit_code, message, runs, windows_of
from scenarios.upgrade_faults import server_started

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "app", "ExitStatus.h")
PAUSE_SIGNAL = r"C:\pause.signal"


def table():
    """The table's statuses as {name: number}."""
    with open(HEADER) as header:
        return {name: int(value) for name, value in re.findall(r"^\s*(EXIT_\w+)\s*=\s*(\d+)", header.read(), re.M)}


@scenario("winxp")
def every_exit_status_once(s):
    """A silent fresh setup (done), Cancel in the upgrade prompt
    (cancelled), a damaged download (failed), an installer older than the
    installed version (a newer version is installed: its message names
    both), an unattended run while another installer is in the middle of
    its upgrade (another installer is running), an upgrade whose new server
    is no program and that does not wait for it (upgraded, but the server
    is not running)."""
    s.run(FORGET_PRODUCT + r"""
        run installer\Installer.exe /s
        on-window "{prompt}" press 2
        run installer\Installer.exe
        run e2e_flipped_131\Installer.exe /s
        reg-set {key} Version sz 9.0.0.0
        run e2e_silent\Installer.exe /s
        reg-delete {key} Version
        set-env INSTALLER_TEST_PAUSE_AT_MOVE 1
        set-env INSTALLER_TEST_PAUSE_SIGNAL {signal}
        run-background e2e_crash_points\Installer.exe /s
        set-env INSTALLER_TEST_PAUSE_AT_MOVE
        wait-file {signal}
        run installer\Installer.exe /s
        delete-file {signal}
        {started}
        run e2e_server_not_a_program\Installer.exe /s
    """.format(prompt=PROMPT, key=PRODUCT_KEY, signal=PAUSE_SIGNAL, started=server_started(s.is_nt)))

    statuses = table()
    made = {"EXIT_DONE": 0, "EXIT_CANCELLED": 1, "EXIT_FAILED": 2, "EXIT_NEWER_INSTALLED": 3, "EXIT_ANOTHER_RUN": 4,
            "EXIT_SERVER_NOT_RUNNING": 5}
    all_runs = runs(s.transcript)
    got = [exit_code(run) for run in all_runs]
    s.check.equal("exit statuses of the runs, in order",
                  [statuses.get(name) for name in sorted(made, key=made.get)], got)
    s.check.equal("statuses of the table that no run here makes", [],
                  sorted(set(statuses) - set(made)))
    older = (all_runs + [[]] * 4)[3]
    s.check.equal("the older installer's message", [NEWER_INSTALLED % ("9.0.0.0", "3.2.1.0")],
                  ["\n".join(message(window)) for window in windows_of(older)])
