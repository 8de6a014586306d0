"""Tells a failure of the test bed from a failure of the installer.

A scenario's checks are about the installer; but under emulation a Wine
process of its own (the service manager, the desktop, a device service)
now and then crashes or hangs, and the checks then fail for a reason that
has nothing to do with the installer. Such a failure is recognised only by
evidence the session left: Wine's or qemu's own crash report, the sample
setup's report that the service manager stopped answering, a desktop that
never came up, or a session that hung with no program of the scenario
running. Anything else, a failed check above all, is the installer's.
"""

import os
import re
import struct

# The programs of a scenario: a crash or a hang in one of them is a fault
# of the product or of the test, never of Wine.
SCENARIO_PROGRAMS = ("installer.exe", "setup.exe", "mailwarden.exe", "mwadmin.exe", "mwcheck.exe", "driver.exe")
# The driver's exit status when no window could be created.
DRIVER_NO_DESKTOP = 3
# RPC errors of CreateService once the service manager's process is gone:
# the server is unavailable (1722), the call failed or was cancelled (1726, 1727).
SERVICE_MANAGER_GONE = re.compile(r"autostart failed, error (1722|1726|1727)\b")
QEMU_CRASH = re.compile(r"qemu: uncaught target signal \d+.*")
WINE_CRASH = re.compile(r"wine: Unhandled .* at address .*")
# winedbg's list of processes marks the one it was started for with (D).
CRASHED_PROCESS = re.compile(r"^[0-9a-f]{8} \(D\) (.*)$", re.MULTILINE)
# An exit code of NTSTATUS's error range: the program died of an exception.
EXCEPTION_CODES = range(0xC0000000, 0xD0000000)


class Evidence:
    """What one Wine session left for the classification."""

    def __init__(self, driver_status, wine_errors, hung_processes, qemu_crashes, sample_log, transcript):
        self.driver_status = driver_status
        self.wine_errors = wine_errors
        self.hung_processes = hung_processes
        self.qemu_crashes = qemu_crashes
        self.sample_log = sample_log
        self.transcript = transcript


def take_qemu_cores(folder):
    """The command lines of the processes that crashed under qemu, from the
    core files they left anywhere under folder; the core files, tens of
    megabytes each, are removed."""
    crashed = []
    for parent, _, names in os.walk(folder):
        for name in names:
            if name.startswith("qemu_") and name.endswith(".core"):
                path = os.path.join(parent, name)
                crashed.append(core_command_line(path) or name)
                os.remove(path)
    return crashed


def core_command_line(path):
    """The command line an ELF32 core file's process information note
    (NT_PRPSINFO) holds, or None when the file has none."""
    with open(path, "rb") as core:
        header = core.read(52)
        if len(header) < 52 or header[:5] != b"\x7fELF\x01":
            return None
        program_headers, entry_size, count = struct.unpack_from("<I", header, 28)[0], *struct.unpack_from("<HH", header, 42)
        for index in range(count):
            core.seek(program_headers + index * entry_size)
            kind, offset, _, _, size = struct.unpack("<IIIII", core.read(20))
            if kind != 4:  # PT_NOTE
                continue
            core.seek(offset)
            notes = core.read(size)
            position = 0
            while position + 12 <= len(notes):
                name_size, desc_size, note_type = struct.unpack_from("<III", notes, position)
                desc = position + 12 + (name_size + 3) // 4 * 4
                if note_type == 3:  # NT_PRPSINFO: the arguments follow 44 bytes of ids and the name
                    return notes[desc + 44:desc + desc_size].split(b"\0")[0].decode("latin-1").strip()
                position = desc + (desc_size + 3) // 4 * 4
    return None


SCENARIO_PROGRAM = re.compile(r"(^|[\\/ ])(%s)( |$)" % "|".join(re.escape(name) for name in SCENARIO_PROGRAMS),
                              re.IGNORECASE)


def is_scenario_program(command_line):
    """Whether the process runs one of the scenario's programs."""
    return bool(SCENARIO_PROGRAM.search(command_line))


def classify(evidence):
    """(reason, evidence lines) when the session shows a failure of the test
    bed, else None."""
    crashed = CRASHED_PROCESS.findall(evidence.wine_errors)
    ours_crashed = [program for program in crashed + evidence.qemu_crashes if is_scenario_program(program)]
    ours_died = [record for record in evidence.transcript.events("exited")
                 if record["code"] in EXCEPTION_CODES]
    if ours_crashed or ours_died:
        return None
    if evidence.driver_status == DRIVER_NO_DESKTOP:
        return "Wine's desktop did not come up", [str(evidence.transcript.first("error"))]
    if crashed:
        return ("a process of Wine crashed: " + ", ".join(crashed),
                WINE_CRASH.findall(evidence.wine_errors) + ["crashed: " + name for name in crashed])
    if evidence.qemu_crashes:
        return ("a process of Wine crashed under qemu's emulation: " + ", ".join(evidence.qemu_crashes),
                QEMU_CRASH.findall(evidence.wine_errors) + ["core of " + name for name in evidence.qemu_crashes])
    # A crash without a core file: the process ran where no core could be
    # written (a full drive); the scenario's programs run where one can.
    if QEMU_CRASH.search(evidence.wine_errors):
        return "a process crashed under qemu's emulation, no core file named it", QEMU_CRASH.findall(
            evidence.wine_errors)
    gone = ["%d %s %s" % line for line in evidence.sample_log.lines if SERVICE_MANAGER_GONE.search(line.event)]
    if gone:
        return "Wine's service manager stopped answering", gone
    if evidence.driver_status is None and evidence.hung_processes is not None:
        if not any(is_scenario_program(process) for process in evidence.hung_processes):
            return ("the session hung with no program of the scenario running",
                    ["still running: " + process for process in evidence.hung_processes] or ["no process left"])
    return None
