"""Unattended deployment, as a deployment tool runs the installer: /s on a
machine with no installation gives the setup program the arguments the
build recorded, so that it asks nothing; a build without them runs it as
before, and its log says that the setup program may ask questions."""

from harness.registry import scenario
from scenarios.payload_check import run_log
from scenarios.setup import FORGET_PRODUCT
from scenarios.upgrade import exit_code, runs

NO_ARGUMENTS = "no setup arguments for unattended runs were built in: the setup program may ask questions"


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


@scenario("winxp")
def silent_fresh_setup(s):
    """/s with no installation: the build with --setup-silent-args /S gives
    them to the setup program, which installs and shows nothing; the
    delivered build, which has none, runs it without arguments and says
    so."""
    s.run(FORGET_PRODUCT + r"""
        run e2e_silent\Installer.exe /s /l C:\silent.log
        {forget}
        run installer\Installer.exe /s /l C:\plain.log
    """.format(forget=FORGET_PRODUCT))
    t = s.transcript
    s.check.equal("exit statuses", [0, 0], [exit_code(run) for run in runs(t)])
    s.check.equal("windows of any program", [], t.windows())
    silent, plain = (setup_runs(s.log) + [[], []])[:2]
    s.check.equal("the silent setup's run", ["silent", "finished 0"],
                  [event for event in silent if event in ("silent", "finished 0")])
    s.check.equal("the setup run without arguments", ["finished 0"],
                  [event for event in plain if event in ("silent", "finished 0")])
    silent_log = run_log(s, r"C:\silent.log") or []
    plain_log = run_log(s, r"C:\plain.log") or []
    s.check.equal("the silent build's log: the arguments given", ["setup arguments for unattended runs: /S"],
                  [line for line in silent_log if line.startswith("setup arguments") or line == NO_ARGUMENTS])
    s.check.equal("the delivered build's log: the setup may ask", [NO_ARGUMENTS],
                  [line for line in plain_log if line.startswith("setup arguments") or line == NO_ARGUMENTS])
