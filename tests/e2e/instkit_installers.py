#!/usr/bin/env python3
"""instkit_installers.py INSTKIT STUB.exe DELIVERED.exe BRANDED.exe PLAIN_PROGRAM.exe SETUP.exe

instkit on the installers of this build, made from the real stub: list,
extract and verify answer right on the delivered and on a branded
installer, and with a clear error, never a crash, on one cut short, one
with a byte changed in its product archive, a file that is not a Windows
program and a program without the resources. A build from the same inputs
gives the same bytes, and its header checksum is the one Windows computes
(reckoned here independently of instkit)."""

import os
import struct
import subprocess
import sys

from checklist import check, failures, run_in_scratch


def instkit(*arguments):
    run = subprocess.run([INSTKIT] + list(arguments), capture_output=True, text=True)
    if run.returncode < 0:
        failures.append("instkit %s: killed by signal %d" % (" ".join(arguments), -run.returncode))
    return run.returncode, run.stdout + run.stderr


def checksum_offset(data):
    """Where the optional header's CheckSum field lies."""
    return struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64


def pe_checksum(data):
    """The image checksum: 16-bit sums with carry, the field itself as zero, plus the length."""
    field = checksum_offset(data)
    data = data[:field] + b"\0\0\0\0" + data[field + 4:]
    length = len(data)
    if length % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return total + length, field


def stored_checksum(path):
    data = open(path, "rb").read()
    return struct.unpack_from("<I", data, checksum_offset(data))[0]


def main(scratch):
    # The delivered and the branded installer.
    status, listing = instkit("list", DELIVERED)
    lines = listing.splitlines()
    check("list of the delivered installer: status and first lines",
          (0, ["branding: unbranded", "signature: unsigned", "setup/Setup.exe"]),
          (status, [lines[0], lines[1], lines[2].split("\t")[0]] if len(lines) > 2 else lines))
    check("entries of the delivered product archive", 16, len([l for l in lines if l.startswith("product/")]))
    status, text = instkit("verify", DELIVERED)
    check("verify of the delivered installer", (0, True), (status, "is sound: unsigned; unbranded; 1 setup and 16 product entries, check values match" in text))
    out = os.path.join(scratch, "delivered")
    check("extract of the delivered installer", 0, instkit("extract", DELIVERED, out)[0])
    check("extracted setup program", open(SETUP, "rb").read(),
          open(os.path.join(out, "setup", "Setup.exe"), "rb").read() if os.path.exists(os.path.join(out, "setup", "Setup.exe")) else None)
    check("no branding file of the delivered installer", False, os.path.exists(os.path.join(out, "mw3ras.lib")))
    status, listing = instkit("list", BRANDED)
    check("list of the branded installer", (0, "branding: MailWarden Pro (server MwPro.exe)"), (status, listing.splitlines()[0]))
    out = os.path.join(scratch, "branded")
    check("extract of the branded installer and its branding file", (0, True),
          (instkit("extract", BRANDED, out)[0], os.path.exists(os.path.join(out, "mw3ras.lib"))))
    check("verify of the branded installer", 0, instkit("verify", BRANDED)[0])

    # The same inputs, the same bytes, with the stub the build delivered
    # beside instkit (and the settle time the sample payload's build asks
    # for); the checksum as Windows reckons it.
    check("the stub beside instkit", open(STUB, "rb").read(),
          open(os.path.join(os.path.dirname(INSTKIT), "Installer.exe"), "rb").read())
    again = os.path.join(scratch, "again.exe")
    check("a second build of the delivered installer", 0,
          instkit("build", "-o", again, "--setup", os.path.join(scratch, "delivered", "setup"),
                  "--product", os.path.join(scratch, "delivered", "product"), "--health-seconds", "2")[0])
    check("the second build's bytes equal the delivered installer's", True,
          open(again, "rb").read() == open(DELIVERED, "rb").read())
    for path in (DELIVERED, BRANDED):
        check("header checksum of %s" % path, pe_checksum(open(path, "rb").read())[0], stored_checksum(path))

    # Damaged and foreign files.
    data = open(DELIVERED, "rb").read()
    cut = os.path.join(scratch, "cut.exe")
    open(cut, "wb").write(data[:len(data) * 2 // 3])
    changed = os.path.join(scratch, "changed.exe")
    product = data.find(b"\x0eMailWarden.exe")   # the product archive's first entry
    damaged = bytearray(data)
    damaged[product + 200] ^= 0x01
    open(changed, "wb").write(bytes(damaged))
    text_file = os.path.join(scratch, "notes.txt")
    open(text_file, "w").write("not a program\n")
    cases = [
        (("verify", cut), "'%s' is cut short" % cut),
        (("list", cut), "'%s' is cut short" % cut),
        (("extract", cut, os.path.join(scratch, "o1")), "'%s' is cut short" % cut),
        (("verify", changed), "'%s' is damaged: its product archive (DataFile 131) does not match its check value." % changed),
        (("list", changed), "product archive (DataFile 131) does not match its check value"),
        (("extract", changed, os.path.join(scratch, "o2")), "product archive (DataFile 131) does not match"),
        (("verify", text_file), "'%s' is not a Windows program" % text_file),
        (("list", text_file), "The archive '%s' is damaged and cannot be unpacked." % text_file),
        (("verify", PLAIN), "'%s' has no branding block (DataFile 129)." % PLAIN),
        (("build", "-o", os.path.join(scratch, "x.exe"), "--stub", PLAIN, "--no-setup", "--no-product"),
         "The stub '%s' has no resource section." % PLAIN),
    ]
    check("the damaged byte lies in the product archive", True, product > 0)
    for arguments, shown in cases:
        status, text = instkit(*arguments)
        check("instkit %s: status and message" % " ".join(arguments), (1, True), (status, shown in text))
    status, listing = instkit("list", PLAIN)
    check("list of a program without the resources", (0, "branding: none (no DataFile 129)"),
          (status, listing.splitlines()[0] if listing else None))


if __name__ == "__main__":
    INSTKIT, STUB, DELIVERED, BRANDED, PLAIN, SETUP = sys.argv[1:7]
    run_in_scratch("instkit-installers-", main)
