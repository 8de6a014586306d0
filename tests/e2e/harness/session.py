"""One scenario on one Windows version: a fresh prefix, one Wine session in
which the driver runs the scenario's script, then the results read back on
the host."""

import os
import shutil

from . import prefix
from . import testbed
from .checks import Checks
from .samplelog import SampleLog
from .transcript import Transcript

NT_VERSIONS = ("nt40", "winxp", "win10")
# The scenario's programs lie in C:\e2e, the driver's current folder.
WORK_FOLDER = "e2e"


class Session:
    def __init__(self, name, version, config, session_seconds):
        self.name = name
        self.version = version
        self.is_nt = version in NT_VERSIONS
        self.config = config
        self.session_seconds = session_seconds
        self.prefix = os.path.join(config["work"], "%s.%s" % (name, version))
        self.check = Checks()
        self.transcript = None
        self.log = None
        self.driver_status = None
        self.skipped = None
        # What each Wine session left for telling the test bed's failures
        # from the installer's (harness/testbed.py).
        self.evidence = []

    def skip(self, reason):
        """Marks the scenario as not run on this machine, and why."""
        self.skipped = reason

    def run(self, script, planted=None, prepare=None):
        """Runs the script (driver commands, see tests/e2e/driver) in C:\\e2e,
        where each installer build the script runs lies as <build>\\Installer.exe (the
        delivered one as installer\\Installer.exe) and the sample programs
        beside the driver, in a fresh prefix without links to the host.
        planted: files put on drive C before Wine starts, bytes by Windows
        path, as another user would have left them. prepare(session), when
        given, runs on the host once the fresh prefix is made, before Wine
        starts."""
        self.driver_status = self._session(script, planted or {}, prepare)
        transcript_file = os.path.join(self.work_folder, "transcript.jsonl")
        self.transcript = Transcript(transcript_file)
        self.log = SampleLog(self.host_path("C:\\mw_log.txt"))
        evidence = testbed.Evidence(
            self.driver_status, read_text(os.path.join(self.prefix, "session-errors.txt")) or "",
            read_text(os.path.join(self.prefix, "session-hung.txt"), lines=True),
            testbed.take_qemu_cores(self.prefix),
            os.path.getmtime(transcript_file) if self.transcript.completed else None, self.log, self.transcript)
        self.evidence.append(evidence)
        during = evidence.crashed_processes()
        for process, _ in evidence.qemu_crashes:
            testbed.note(self.config, "crash", "%s %s in e2e.%s.%s: %s" % (
                testbed.program_name(process), "while the scenario ran" if process in during else "as it ended",
                self.name, self.version, process))
        self.check.that("the driver ran the whole scenario", self.transcript.completed,
                        "a transcript that ends with 'end'",
                        "driver status %r, last record %r" % (
                            self.driver_status, (self.transcript.records or [None])[-1]))

    def test_bed_failure(self):
        """(reason, evidence lines) when a session of this scenario shows a
        failure of the test bed rather than of the installer, else None."""
        for evidence in self.evidence:
            found = testbed.classify(evidence)
            if found:
                return found
        return None

    def _session(self, script, planted, prepare):
        """One Wine session in a fresh prefix; the driver's exit status."""
        prefix.make_prefix(self.prefix, self.version)
        for windows_path, data in planted.items():
            os.makedirs(os.path.dirname(self.host_path(windows_path)), exist_ok=True)
            with open(self.host_path(windows_path), "wb") as planted_file:
                planted_file.write(data)
        if prepare:
            prepare(self)
        work = self.work_folder
        os.makedirs(work)
        # Only the builds the script names: some carry large archives.
        for build, path in self.config["installers"].items():
            if (build + "\\Installer.exe").lower() not in script.lower():
                continue
            os.makedirs(os.path.join(work, build))
            shutil.copy(path, os.path.join(work, build, "Installer.exe"))
        for path in [self.config["driver"]] + list(self.config["samples"].values()):
            shutil.copy(path, work)
        with open(os.path.join(work, "scenario.txt"), "w", newline="\r\n") as scenario:
            scenario.write("".join(line.strip() + "\n" for line in script.splitlines() if line.strip()))
        return prefix.run_session(
            self.prefix, work, ["driver.exe", "scenario.txt", "transcript.jsonl"], self.session_seconds)

    @property
    def work_folder(self):
        return os.path.join(self.prefix, "drive_c", WORK_FOLDER)

    def host_path(self, windows_path):
        """Where a path of drive C lies on the host. Wine keeps the case a
        file was created with, so each part is looked up ignoring case."""
        path = os.path.join(self.prefix, "drive_c")
        for part in windows_path[3:].split("\\"):
            if not part:
                continue
            try:
                matches = [name for name in os.listdir(path) if name.lower() == part.lower()]
            except OSError:
                matches = []
            path = os.path.join(path, matches[0] if matches else part)
        return path

    def exists(self, windows_path):
        return os.path.exists(self.host_path(windows_path))

    def listing(self, windows_path):
        """The names in a folder, or None when there is no such folder."""
        try:
            return sorted(os.listdir(self.host_path(windows_path)))
        except OSError:
            return None

    def report(self):
        """The failures with what the run left behind, for the reader."""
        parts = ["%d check(s) failed in %s on %s:" % (len(self.check.failures), self.name, self.version)]
        parts += self.check.failures
        if self.transcript is not None:
            parts += ["", "--- transcript", self.transcript.format(), "", "--- sample log", self.log.format()]
        parts += ["", "The prefix is kept: " + self.prefix]
        return "\n".join(parts)


def read_text(path, lines=False):
    """A file's text (a list of its lines when lines is set), or None when
    there is no such file."""
    try:
        with open(path, encoding="latin-1") as text_file:
            text = text_file.read()
    except FileNotFoundError:
        return None
    return text.splitlines() if lines else text
