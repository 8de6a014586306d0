#!/usr/bin/env python3
"""The classification of a scenario's failure: the test bed's, to be tried
again, or the installer's, never tried again. Each case is the evidence one
Wine session leaves, as real sessions printed it."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.samplelog import LogLine, SampleLog  # noqa: E402
from harness.testbed import Evidence, classify, take_qemu_cores  # noqa: E402
from harness.transcript import Transcript  # noqa: E402

UNHANDLED = "wine: Unhandled exception 0x80000003 in thread 70 at address 00000001 (thread 0070), starting debugger...\n"
QEMU_CRASH = "qemu: uncaught target signal 11 (Segmentation fault) - core dumped\n"
SERVICES = "C:\\windows\\system32\\services.exe"
# The time of the driver's last record, and of a crash a second before it.
END = 1765580000.0
BEFORE_END = END - 1


def transcript(*records):
    result = Transcript(None)
    result.records = [dict(record, t=0) for record in records]
    return result


def sample_log(*events):
    log = SampleLog("/nonexistent")
    log.lines = [LogLine(0, program, event) for program, event in events]
    return log


COMPLETED = transcript({"event": "begin"}, {"event": "exited", "program": "Installer.exe", "code": 2},
                       {"event": "end"})
INSTALLER_DIED = transcript({"event": "begin"}, {"event": "exited", "program": "Installer.exe", "code": 0xC0000005},
                            {"event": "end"})
ADMIN_DIED = transcript({"event": "begin"}, {"event": "exited", "program": "MwAdmin.exe", "code": 0x80000003},
                        {"event": "end"})
NO_DESKTOP = transcript({"event": "begin"}, {"event": "error", "no-desktop": "no window can be created"})

CASES = [
    # description, driver status, Wine's errors, processes of a hung session, cores under qemu,
    # sample log, transcript, test bed?
    ("a failed check and nothing else", 0, "", None, [], sample_log(), COMPLETED, False),
    ("the desktop never came up", 3, "", None, [], sample_log(), NO_DESKTOP, True),
    ("an unhandled exception in a process of Wine", 0, UNHANDLED, None, [], sample_log(), COMPLETED, True),
    ("the installer died of an unhandled exception", 0, UNHANDLED, None, [], sample_log(), INSTALLER_DIED, False),
    ("a sample program died of a breakpoint", 0, UNHANDLED, None, [], sample_log(), ADMIN_DIED, False),
    ("an unhandled exception and a driver that never ended", None, UNHANDLED,
     ["402 /usr/lib/wine/wine C:\\e2e\\installer\\Installer.exe"], [], sample_log(), transcript(), False),
    ("the service manager crashed under qemu", 0, QEMU_CRASH, None, [(SERVICES, BEFORE_END)],
     sample_log(), COMPLETED, True),
    ("the service manager crashed under qemu as the session ended", 0, QEMU_CRASH, None, [(SERVICES, END)],
     sample_log(), COMPLETED, False),
    ("the service manager crashed under qemu before a hang", None, QEMU_CRASH, None, [(SERVICES, END)],
     sample_log(), transcript(), True),
    ("the installer crashed under qemu", 0, QEMU_CRASH, None,
     [("installer\\Installer.exe /s /l C:\\x.log", BEFORE_END)], sample_log(), COMPLETED, False),
    ("a crash under qemu that left no core to name the process", 0, QEMU_CRASH, None, [], sample_log(), COMPLETED,
     False),
    ("the installer died of an exception beside a qemu crash", 0, QEMU_CRASH, None,
     [(SERVICES, BEFORE_END)], sample_log(), INSTALLER_DIED, False),
    ("the service manager stopped answering the sample setup", 0, "", None, [],
     sample_log(("setup", "autostart failed, error 1722")), COMPLETED, True),
    ("the service manager stopped answering the driver", 1, "", None, [], sample_log(),
     transcript({"event": "begin"}, {"event": "error", "cannot-start-service": "MailWarden", "code": 1722}), True),
    ("the driver could not start a service for a reason of its own", 1, "", None, [], sample_log(),
     transcript({"event": "begin"}, {"event": "error", "cannot-start-service": "MailWarden", "code": 1053}), False),
    ("the sample setup failed for a reason of its own", 0, "", None, [],
     sample_log(("setup", "autostart failed, error 5")), COMPLETED, False),
    ("a hang with only Wine's processes left", None, "",
     ["311 /usr/lib/wine/wine C:\\windows\\system32\\services.exe"], [], sample_log(), transcript(), True),
    ("a hang while the installer still runs", None, "",
     ["311 /usr/lib/wine/wine C:\\windows\\system32\\services.exe",
      "402 /usr/lib/wine/wine C:\\e2e\\installer\\Installer.exe /s"], [], sample_log(), transcript(), False),
]


class ClassificationTest(unittest.TestCase):
    def test_cases(self):
        for description, status, errors, hung, cores, log, records, test_bed in CASES:
            with self.subTest(description):
                end = END if records.completed else None
                found = classify(Evidence(status, errors, hung, cores, end, log, records))
                self.assertEqual(test_bed, found is not None, "classified as %r" % (found,))
                if found:
                    reason, evidence = found
                    self.assertTrue(reason and evidence, "a test bed failure names its reason and evidence")


class ScenarioErrorTest(unittest.TestCase):
    """A scenario whose checks raise on what a cut-short session left is
    judged on that session's evidence, as a failed check would be."""

    def run_scenario(self, evidence_of_attempts):
        import e2e
        from harness.registry import SCENARIOS, Scenario
        attempts = []

        def scenario(session):
            evidence = evidence_of_attempts[len(attempts)]
            attempts.append(session)
            session.evidence.append(evidence)
            if evidence.driver_status:
                raise IndexError("the transcript holds fewer runs than the checks read")

        with tempfile.TemporaryDirectory() as folder:
            config = os.path.join(folder, "e2e.json")
            with open(config, "w") as config_file:
                config_file.write('{"work": "%s", "testbed": "%s/testbed.txt"}' % (folder, folder))
            e2e.load_scenarios()
            SCENARIOS["fake.raises"] = Scenario("fake.raises", ("winxp",), scenario)
            try:
                with contextlib.redirect_stdout(io.StringIO()):
                    status = e2e.main(["--config", config, "fake.raises", "winxp"])
            finally:
                del SCENARIOS["fake.raises"]
            notes = os.path.join(folder, "testbed.txt")
            with open(notes if os.path.exists(notes) else os.devnull) as notes_file:
                return status, len(attempts), notes_file.read()

    def test_error_after_the_desktop_failed_runs_again(self):
        no_desktop = Evidence(3, "", None, [], None, sample_log(), NO_DESKTOP)
        passed = Evidence(0, "", None, [], END, sample_log(), COMPLETED)
        status, attempts, notes = self.run_scenario([no_desktop, passed])
        self.assertEqual((0, 2), (status, attempts))
        self.assertIn("retry: e2e.fake.raises.winxp: attempt 1 failed, the test bed's fault", notes)

    def test_error_with_no_evidence_against_the_test_bed_fails(self):
        cut_short = Evidence(1, "", None, [], None, sample_log(), transcript({"event": "begin"}))
        status, attempts, notes = self.run_scenario([cut_short])
        self.assertEqual((1, 1, ""), (status, attempts, notes))


class QemuCoreTest(unittest.TestCase):
    """A process that crashes under qemu is named by the core it leaves."""

    @unittest.skipUnless(shutil.which("qemu-i386") and shutil.which("gcc"), "needs qemu-i386 and gcc")
    def test_core_names_the_crashed_process(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "crash.c")
            with open(source, "w") as program:
                program.write("int main(void) { *(volatile int *)0 = 1; return 0; }\n")
            subprocess.run(["gcc", "-m32", "-o", os.path.join(folder, "crash.exe"), source], check=True)
            nested = os.path.join(folder, "drive_c", "windows")
            os.makedirs(nested)
            started = time.time()
            subprocess.run("ulimit -c 2097152; exec qemu-i386 ../../crash.exe /service 'C:\\x.log'",
                           shell=True, cwd=nested, stderr=subprocess.DEVNULL)
            (command_line, when), = take_qemu_cores(folder)
            self.assertEqual("../../crash.exe /service C:\\x.log", command_line)
            self.assertLessEqual(abs(when - started), 2, "the crash's time is read from the core's name")
            self.assertEqual([], take_qemu_cores(folder), "the core files are removed once read")

    def test_core_cut_short_names_no_process(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, data in (("qemu_wine_20261212-225657_1.core", b""),
                               ("qemu_wine_20261212-225657_2.core", b"\x7fELF\x01\x01\x01" + bytes(40)),
                               ("qemu_wine_20261212-225657_3.core", b"\x7fELF\x01" + bytes(23) + b"\xff" * 30)):
                with open(os.path.join(folder, name), "wb") as core:
                    core.write(data)
            self.assertEqual(sorted(["qemu_wine_20261212-225657_%d.core" % n for n in (1, 2, 3)]),
                             sorted(process for process, _ in take_qemu_cores(folder)))


if __name__ == "__main__":
    unittest.main()
