#!/usr/bin/env python3
"""installer_footprint.py OBJDUMP DELIVERED.exe STUB.exe

The installer is a small download that starts on Windows 95 and NT 4.0 and
asks for administrator rights on today's Windows: the stub (the installer
without its payload, as the payload is the product's own weight) weighs at
most 64 KB; both have subsystem version 4.0, import from exactly three
system libraries every such system has (no C runtime DLL), and carry a
well-formed manifest (resource type 24, id 1) that requires administrator
rights and names supported Windows versions. Both are marked NX_COMPAT and
DYNAMIC_BASE and carry base relocations, so that Windows may load them
anywhere; the installer's, moved by instkit build past its grown resource
section, are the stub's, fixup for fixup. The headers are read with
objdump, a reader independent of instkit."""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Not SHELL32.DLL: the shell and the libraries it brings would load into the
# elevated installer, from wherever the DLL search finds them.
REQUIRED_DLLS = {"KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL"}
# 65,536 bytes now, of which the code is 45.3 KB (the upgrade's run and its
# transaction, with the guards against its neighbours, the LZW decoder and
# the writer thread, the temporary folder, the run mutex, the check of its
# own signature), read-only data 6.1 KB (mostly the log's lines), the imports
# 2.5 KB, the resources 6.4 KB (the string table, stored as UTF-16, is most
# of it), the base relocations 1.9 KB and the headers 1 KB; no data section.
# Compiler flags gain no more than a few dozen bytes (it is built with -Os,
# as one unit at the link, without unwind tables or frame pointers and with
# unused sections dropped), so a smaller limit needs less code, not other
# flags.
MAXIMUM_STUB_BYTES = 64 * 1024
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"


def manifest_bytes(installer, headers):
    """The bytes of resource 24/1 (any language), or None."""
    listing = headers[headers.find("Resource Directory section"):]
    match = re.search(r"Entry: ID: 0x000018,.*?\n.*?Entry: ID: 0x000001,.*?Leaf: Addr: 0x([0-9a-f]+), Size: 0x([0-9a-f]+)",
                      listing, re.S)
    if not match:
        return None
    rva, size = int(match.group(1), 16), int(match.group(2), 16)
    image_base = int(re.search(r"ImageBase\s+([0-9a-f]+)", headers).group(1), 16)
    data = open(installer, "rb").read()
    for name, vma, offset, raw in sections(installer):
        start = vma - image_base
        if start <= rva < start + raw:
            return data[offset + rva - start:offset + rva - start + size]
    return None


def sections(installer):
    listing = subprocess.run([OBJDUMP, "-h", installer], check=True, capture_output=True, text=True).stdout
    for m in re.finditer(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", listing, re.M):
        yield m.group(1), int(m.group(3), 16), int(m.group(4), 16), int(m.group(2), 16)


def manifest_failures(manifest):
    if manifest is None:
        return ["manifest: no resource of type 24 with id 1"]
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        return ["manifest: not well-formed XML: %s" % error]
    failures = []
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["requireAdministrator"]:
        failures.append("manifest: requestedExecutionLevel: expected ['requireAdministrator'], got %s" % levels)
    if not [e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS") if e.get("Id")]:
        failures.append("manifest: no supportedOS element with an Id")
    return failures


def header_failures(installer):
    headers = subprocess.run([OBJDUMP, "-p", installer], check=True, capture_output=True, text=True).stdout
    failures = []
    dlls = set(name.upper() for name in re.findall(r"DLL Name: (\S+)", headers))
    if dlls != REQUIRED_DLLS:
        failures.append("imported DLLs: expected %s, got %s" % (sorted(REQUIRED_DLLS), sorted(dlls)))
    version = re.search(r"MajorSubsystemVersion\s+(\d+)\s+MinorSubsystemVersion\s+(\d+)", headers)
    if not version or version.groups() != ("4", "0"):
        failures.append("subsystem version: expected 4.0, got %s" % (".".join(version.groups()) if version else None))
    failures += manifest_failures(manifest_bytes(installer, headers))
    characteristics = re.search(r"DllCharacteristics\s+[0-9a-f]+\n((?:\t+\S+\n)*)", headers)
    marks = set(characteristics.group(1).split()) if characteristics else set()
    if not {"DYNAMIC_BASE", "NX_COMPAT"} <= marks:
        failures.append("DllCharacteristics: expected DYNAMIC_BASE and NX_COMPAT, got %s" % sorted(marks))
    if not relocations(headers):
        failures.append("no base relocations")
    return ["%s: %s" % (installer, failure) for failure in failures]


def relocations(headers):
    """The base relocations as objdump interprets them: each block's page and fixups."""
    start = headers.find("PE File Base Relocations")
    end = headers.find("Resource Directory", start)
    return headers[start:end].strip() if start >= 0 else ""


def main(delivered, stub):
    failures = header_failures(delivered) + header_failures(stub)
    listings = [subprocess.run([OBJDUMP, "-p", path], check=True, capture_output=True, text=True).stdout
                for path in (stub, delivered)]
    if relocations(listings[0]) != relocations(listings[1]):
        failures.append("%s: base relocations: not the stub's" % delivered)
    size = os.path.getsize(stub)
    if size > MAXIMUM_STUB_BYTES:
        failures.append("%s: size: expected at most %d bytes, got %d" % (stub, MAXIMUM_STUB_BYTES, size))
    print("stub: %d bytes of at most %d" % (size, MAXIMUM_STUB_BYTES))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    OBJDUMP = sys.argv[1]
    sys.exit(main(*sys.argv[2:]))
