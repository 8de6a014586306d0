#!/usr/bin/env python3
"""End-to-end scenarios of the installer under Wine.

    e2e.py --list                               the scenarios, "<name> <version>" a line
    e2e.py --config CONFIG NAME VERSION [--keep]  runs one; status 0 when it passed,
                                                  77 when it cannot run on this machine

CONFIG is the JSON file the build writes: the driver, the installer builds,
the sample programs, the folder for prefixes and the file that lists the
test bed's crashes and the retries. A failed scenario's prefix is kept for a look; --keep keeps it
also when it passed. A failure that the test bed caused (a crash of Wine or
of qemu, the service manager or the desktop gone, a hang with no program of
the scenario running) is reported with its evidence and tried again in a
fresh prefix; a failure of a check about the installer never is.
"""

import importlib
import json
import os
import pkgutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.registry import SCENARIOS  # noqa: E402
from harness.session import Session  # noqa: E402
from harness import prefix, testbed  # noqa: E402
import scenarios  # noqa: E402

# Under qemu every Wine process takes tens of seconds to start.
SESSION_SECONDS = 360
# A scenario whose failure the test bed caused (harness/testbed.py) runs
# again in a fresh prefix, up to this many runs in all (Wine's desktop and
# service manager crash often enough under qemu that three runs have all
# met it); a failure of the installer never runs again.
ATTEMPTS = 4
# ctest's SKIP_RETURN_CODE of the scenarios.
SKIPPED = 77


def load_scenarios():
    for module in pkgutil.iter_modules(scenarios.__path__):
        importlib.import_module("scenarios." + module.name)


def main(arguments):
    load_scenarios()
    if arguments == ["--list"]:
        for name, definition in sorted(SCENARIOS.items()):
            for version in definition.versions:
                print(name, version)
        return 0
    if len(arguments) < 4 or arguments[0] != "--config" or arguments[2] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    with open(arguments[1]) as config_file:
        config = json.load(config_file)
    name, version = arguments[2], arguments[3]
    for attempt in range(1, ATTEMPTS + 1):
        session = Session(name, version, config, SESSION_SECONDS)
        started = time.time()
        try:
            SCENARIOS[name].function(session)
        except Exception:
            # A session that Wine cut short leaves fewer records than the
            # scenario's checks read: their error is a failed check, and the
            # session's evidence tells whose fault it was, as for any other.
            session.check.failures.append("the scenario's checks stopped:\n" + traceback.format_exc())
        print("%s on %s: %.0f s" % (name, version, time.time() - started))
        if session.skipped:
            print("skipped: " + session.skipped)
            prefix.remove_prefix(session.prefix)
            return SKIPPED
        if not session.check.failures:
            if "--keep" not in arguments:
                prefix.remove_prefix(session.prefix)
            return 0
        print(session.report())
        test_bed = session.test_bed_failure()
        if not test_bed:
            return 1
        reason, evidence = test_bed
        print("\nA failure of the test bed, not of the installer: %s\n%s" % (
            reason, "\n".join("    " + line for line in evidence)))
        if attempt == ATTEMPTS:
            print("The test bed failed on every one of %d attempts." % ATTEMPTS)
            return 1
        testbed.note(config, "retry", "e2e.%s.%s: attempt %d failed, the test bed's fault: %s" % (
            name, version, attempt, reason))
        print("Trying again in a fresh prefix.\n")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
