"""The frame of the host-side instkit tests: checks that collect every
failure with what was expected and what was got, run in a scratch folder
that is removed afterwards, and an exit status that says whether all held."""

import shutil
import sys
import tempfile

failures = []


def check(what, expected, got):
    if expected != got:
        failures.append("%s\n    expected: %r\n    got:      %r" % (what, expected, got))


def run_in_scratch(prefix, *steps):
    """Runs each step with the scratch folder, prints the failures and exits 1 if there were any."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        for step in steps:
            step(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("\n".join(failures))
    sys.exit(1 if failures else 0)
