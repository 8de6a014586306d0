"""Tells a failure of the test bed from a failure of the installer.

A scenario's checks are about the installer; but under emulation a Wine
process of its own (the service manager, the desktop, a device service)
now and then crashes or hangs, and the checks then fail for a reason that
has nothing to do with the installer. Such a failure is recognised only by
evidence the session left: Wine's report of an unhandled exception or
qemu's core file in a process that is not one of the scenario's, the sample
setup's report that the service manager stopped answering, a desktop that
never came up, or a session that hung with no program of the scenario
running. Anything else, a failed check above all, is the installer's; so
is a crash of one of the scenario's programs, which its parent records as
an exit with an exception code (the prefixes have no debugger to hold it).
"""

import os
import re
import struct
import time

# The programs of a scenario: a crash or a hang in one of them is a fault
# of the product or of the test, never of Wine.
SCENARIO_PROGRAMS = ("installer.exe", "setup.exe", "mailwarden.exe", "mwadmin.exe", "mwcheck.exe", "driver.exe")
# The driver's exit status when no window could be created.
DRIVER_NO_DESKTOP = 3
# RPC errors of a call to the service manager once its process is gone (the
# sample setup's CreateService, the driver's service commands): the server
# is unavailable (1722), the call failed or was cancelled (1726, 1727).
SERVICE_MANAGER_GONE_CODES = (1722, 1726, 1727)
SERVICE_MANAGER_GONE = re.compile(r"autostart failed, error (%s)\b" % "|".join(map(str, SERVICE_MANAGER_GONE_CODES)))
QEMU_CRASH = re.compile(r"qemu: uncaught target signal \d+.*")
# qemu_<program>_<local time of the crash>_<pid>.core
QEMU_CORE = re.compile(r"qemu_.*_(\d{8}-\d{6})_\d+\.core$")
WINE_UNHANDLED = re.compile(r"wine: Unhandled .* at address .*")
# An exit code of NTSTATUS's warning or error range: the program died of an
# exception (a breakpoint, 0x80000003, as much as an access violation).
EXCEPTION_CODES = range(0x80000000, 0xD0000000)


class Evidence:
    """What one Wine session left for the classification."""

    def __init__(self, driver_status, wine_errors, hung_processes, qemu_crashes, scenario_end, sample_log,
                 transcript):
        self.driver_status = driver_status
        self.wine_errors = wine_errors
        self.hung_processes = hung_processes
        # (command line, time) of each crash under qemu.
        self.qemu_crashes = qemu_crashes
        # When the driver wrote its last record, or None when it did not end.
        self.scenario_end = scenario_end
        self.sample_log = sample_log
        self.transcript = transcript

    def crashed_processes(self):
        """Every process that crashed under qemu while the scenario ran.
        Wine's service manager often crashes as the session ends, after the
        driver's last record (a thread of it faults as it exits, in Wine's
        own fault handler): that decides nothing."""
        return [process for process, when in self.qemu_crashes
                if self.scenario_end is None or when < int(self.scenario_end)]


def take_qemu_cores(folder):
    """(command line, time of the crash) of each process that crashed under
    qemu, from the core files they left anywhere under folder, which are
    removed."""
    crashed = []
    for parent, _, names in os.walk(folder):
        for name in names:
            found = QEMU_CORE.match(name)
            if found:
                path = os.path.join(parent, name)
                when = time.mktime(time.strptime(found.group(1), "%Y%m%d-%H%M%S"))
                crashed.append((core_command_line(path) or name, when))
                os.remove(path)
    return crashed


def core_command_line(path):
    """The command line an ELF32 core file's process information note
    (NT_PRPSINFO) holds, or None when the file has none, or is cut short."""
    with open(path, "rb") as core:
        data = core.read(1 << 20)
    try:
        if data[:5] != b"\x7fELF\x01":
            return None
        program_headers, = struct.unpack_from("<I", data, 28)
        entry_size, count = struct.unpack_from("<HH", data, 42)
        for index in range(count):
            kind, offset, _, _, size = struct.unpack_from("<IIIII", data, program_headers + index * entry_size)
            if kind != 4:  # PT_NOTE
                continue
            notes = data[offset:offset + size]
            position = 0
            while position + 12 <= len(notes):
                name_size, desc_size, note_type = struct.unpack_from("<III", notes, position)
                desc = position + 12 + (name_size + 3) // 4 * 4
                if note_type == 3:  # NT_PRPSINFO: the arguments follow 44 bytes of ids and the name
                    return notes[desc + 44:desc + desc_size].split(b"\0")[0].decode("latin-1").strip() or None
                position = desc + (desc_size + 3) // 4 * 4
    except struct.error:
        pass
    return None


SCENARIO_PROGRAM = re.compile(r"(^|[\\/ ])(%s)( |$)" % "|".join(re.escape(name) for name in SCENARIO_PROGRAMS),
                              re.IGNORECASE)


def note(config, kind, text):
    """Adds a line to the file of the test bed's crashes and retries, which
    scripts/test sums up after the run."""
    with open(config["testbed"], "a") as notes:
        notes.write("%s: %s\n" % (kind, text))


def program_name(command_line):
    """The file name of the program a command line runs ("services.exe"),
    or "a process qemu's core did not name"."""
    found = re.search(r"([^\\/ ]+\.exe)\b", command_line, re.IGNORECASE)
    return found.group(1).lower() if found else "a process qemu's core did not name"


def is_scenario_program(command_line):
    """Whether the process runs one of the scenario's programs."""
    return bool(SCENARIO_PROGRAM.search(command_line))


def classify(evidence):
    """(reason, evidence lines) when the session shows a failure of the test
    bed, else None."""
    crashed = evidence.crashed_processes()
    ours_crashed = [program for program in crashed if is_scenario_program(program)]
    ours_died = any(record["code"] in EXCEPTION_CODES for record in evidence.transcript.events("exited"))
    if ours_crashed or ours_died:
        return None
    if evidence.driver_status == DRIVER_NO_DESKTOP:
        return "Wine's desktop did not come up", [str(evidence.transcript.first("error"))]
    if crashed:
        return ("a process of Wine crashed under qemu's emulation: " + ", ".join(crashed),
                QEMU_CRASH.findall(evidence.wine_errors) + ["core of " + name for name in crashed])
    # Neither a core of qemu nor an exit the driver saw names the process:
    # it is one of Wine's, since the scenario's programs are all watched.
    if evidence.transcript.completed and WINE_UNHANDLED.search(evidence.wine_errors):
        return "an unhandled exception in a process of Wine", WINE_UNHANDLED.findall(evidence.wine_errors)
    gone = ["%d %s %s" % line for line in evidence.sample_log.lines if SERVICE_MANAGER_GONE.search(line.event)]
    gone += [str(record) for record in evidence.transcript.events("error")
             if record.get("code") in SERVICE_MANAGER_GONE_CODES and any("service" in name for name in record)]
    if gone:
        return "Wine's service manager stopped answering", gone
    if evidence.driver_status is None and evidence.hung_processes is not None:
        if not any(is_scenario_program(process) for process in evidence.hung_processes):
            return ("the session hung with no program of the scenario running",
                    ["still running: " + process for process in evidence.hung_processes] or ["no process left"])
    return None
