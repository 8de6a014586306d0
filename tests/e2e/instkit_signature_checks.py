#!/usr/bin/python3
"""instkit_signature_checks.py INSTKIT STUB.exe DELIVERED.exe

instkit verify on forged and damaged signatures, against two other
verdicts: osslsigncode verify, the reference, and the small checker of
authenticode.py. Each case starts from the delivered installer signed here
under a throw-away root and signer (made with the openssl command), then
changes what an attacker or an accident would: the signer's RSA signature,
the signer's certificate, the code with the stored digest rewritten to
match, a signature transplanted onto another build, an expired
certificate, a certificate for another purpose, an MD5 signature, a nested signature, a signer's SignerInfo
made for the same bytes as another content type, bytes hidden in the
certificate table, bytes after it, a file cut short. The three verdicts
are compared with the expected one. osslsigncode verifies an MD5 signature
but names its digest, which is how its verdict is read here; where it is
known to differ (it accepts bytes hidden in the table and a signer of
another content type, and says nothing of either), the table says so."""

import os
import re
import shutil
import struct
import subprocess
import sys

import authenticode
from checklist import check, run_in_scratch

SIGNER = "CN=Instkit Test Signer"


def run(*command):
    done = subprocess.run(list(command), capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def reference_verdict(path, roots):
    """Whether osslsigncode verify finds every signature sound: it exits 0
    when the outer one is, and says of each nested one whether it is. It
    verifies MD5 as any other digest and names the digest of each
    signature: one that names MD5 is not sound, as Windows refuses MD5 in
    Authenticode."""
    status, text = run("osslsigncode", "verify", "-in", path, "-CAfile", roots)
    verdicts = [line for line in text.splitlines() if line.startswith("Signature verification:")]
    digests = re.findall(r"^Message digest algorithm\s*: (\S+)$", text, re.M)
    return status == 0 and all(line.endswith(": ok") for line in verdicts) and "MD5" not in digests


def make_keys(scratch):
    """A root, a signer it issued, and one whose certificate expired yesterday."""
    paths = {name: os.path.join(scratch, name) for name in
             ("root.key", "root.pem", "signer.key", "signer.csr", "signer.pem", "chain.pem", "expired.pem",
              "expired-chain.pem", "other-root.key", "other-root.pem", "web.pem", "web-chain.pem", "web.ext")}
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Instkit Test Root",
        "-keyout", paths["root.key"], "-out", paths["root.pem"])
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Instkit Other Root",
        "-keyout", paths["other-root.key"], "-out", paths["other-root.pem"])
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Instkit Test Signer",
        "-keyout", paths["signer.key"], "-out", paths["signer.csr"])
    open(paths["web.ext"], "w").write("extendedKeyUsage = serverAuth\n")
    for name, days, serial, extensions in (("signer.pem", "5", "7", []), ("expired.pem", "-1", "8", []),
                                           ("web.pem", "5", "9", ["-extfile", paths["web.ext"]])):
        run("openssl", "x509", "-req", "-in", paths["signer.csr"], "-CA", paths["root.pem"], "-CAkey", paths["root.key"],
            "-set_serial", serial, "-days", days, "-out", paths[name], *extensions)
    # The signature carries the root too, so that a changed signer's
    # certificate shows even where no trusted roots are given.
    for chain, leaf in (("chain.pem", "signer.pem"), ("expired-chain.pem", "expired.pem"), ("web-chain.pem", "web.pem")):
        open(paths[chain], "w").write(open(paths[leaf]).read() + open(paths["root.pem"]).read())
    return paths


def sign(keys, source, out, *options, certs="chain.pem"):
    status, text = run("osslsigncode", "sign", *options, "-certs", keys[certs], "-key", keys["signer.key"],
                       "-in", source, "-out", out)
    if status:
        raise RuntimeError("osslsigncode sign %s: %s" % (" ".join(options), text))
    return out


def changed(path, out, change):
    data = bytearray(open(path, "rb").read())
    data = change(data) or data
    open(out, "wb").write(bytes(data))
    return out


def flip(offset, bits=0x01):
    def change(data):
        data[offset] ^= bits
    return change


def set_table(data, offset, size, length):
    layout = authenticode.pe_layout(bytes(data))
    struct.pack_into("<II", data, layout["entry"], offset, size)
    struct.pack_into("<I", data, offset, length)


def der(tag, content):
    """A DER value of one-byte tag."""
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    length = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(length)]) + length + content


def replaced(data, path, new):
    """The value path[0] of data with path[-1], a value inside it (path
    names each one between), replaced by new: every length on the way made
    anew."""
    for outer, inner in reversed(list(zip(path, path[1:]))):
        new = der(outer.tag, data[outer.content:inner.start] + new + data[inner.end:outer.end])
    return new


def cases(scratch, keys):
    """(name, file, expected sound, osslsigncode's verdict, what instkit names)."""
    sound = sign(keys, DELIVERED, os.path.join(scratch, "sound.exe"), "-h", "sha256")
    data = open(sound, "rb").read()
    outer = authenticode.signatures(data)[0]
    layout = authenticode.pe_layout(data)
    table, table_size = layout["table"], layout["table_size"]
    old_digest = authenticode.authenticode_digest(data, "sha256")

    def rewrite_digest(data):
        data[0x50] ^= 0x01   # in the DOS stub's text
        new = authenticode.authenticode_digest(bytes(data), "sha256")
        at = bytes(data).index(old_digest, table)
        data[at:at + len(new)] = new

    def transplant(_):
        # The signature of the signed installer onto the stub, another
        # build, with only the digest replaced: no key is used.
        other = bytearray(open(STUB, "rb").read())
        other += b"\0" * (-len(other) % 8)
        at = len(other)
        other += data[table:]
        set_table(other, at, table_size, struct.unpack_from("<I", data, table)[0])
        digest = authenticode.authenticode_digest(bytes(other), "sha256")
        where = bytes(other).index(old_digest, at)
        other[where:where + len(digest)] = digest
        return other

    def hide(extra):
        def change(data):
            length = struct.unpack_from("<I", data, table)[0]
            data += extra
            set_table(data, table, table_size + len(extra), length + len(extra))
        return change

    def other_type(data):
        # The signer's key signs the very bytes of the Authenticode content,
        # as plain CMS data: that signer's SignerInfo in place of the
        # Authenticode one. Its digest and signature hold; its content type
        # is another's.
        value, cms = os.path.join(scratch, "content.bin"), os.path.join(scratch, "content.p7")
        open(value, "wb").write(outer["spc"].value())
        run("openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256", "-in", value,
            "-signer", keys["signer.pem"], "-inkey", keys["signer.key"], "-outform", "DER", "-out", cms)
        other = open(cms, "rb").read()
        other_signer = authenticode.signed_data(authenticode.Node(other, 0, len(other))).children()[-1].children()[0]
        p7 = authenticode.certificate_table(bytes(data))
        signed = authenticode.signed_data(p7)
        signers = signed.children()[-1]
        blob = replaced(bytes(data), [p7, p7.children()[1], signed, signers, signers.children()[0]], other_signer.whole())
        blob += b"\0" * (-len(blob) % 8)
        out = bytearray(data[:table]) + struct.pack("<IHH", 8 + len(blob), 0x200, 2) + blob
        set_table(out, table, 8 + len(blob), 8 + len(blob))
        return out

    signer_name = bytes(data).index(b"Instkit Test Signer", table) + len("Instkit Test ")
    dual = sign(keys, sign(keys, DELIVERED, os.path.join(scratch, "sha1.exe"), "-h", "sha1"),
                os.path.join(scratch, "dual.exe"), "-nest", "-h", "sha256")
    nested = authenticode.signatures(open(dual, "rb").read())[1]
    path = lambda name: os.path.join(scratch, name + ".exe")
    return [
        ("sound", sound, True, True, None),
        ("dual, SHA-1 with a nested SHA-256 one", dual, True, True, None),
        ("one byte of the RSA signature flipped",
         changed(sound, path("rsa"), flip(outer["signature"].content + 10)), False, False,
         "the signer's signature does not hold"),
        ("one byte of the signer's certificate flipped",
         changed(sound, path("cert"), flip(signer_name, 0x20)), False, False,
         "the signer's certificate CN=Instkit Test signer was changed"),
        ("code changed, the stored digest rewritten", changed(sound, path("rewritten"), rewrite_digest), False, False,
         "the content the signer signed was changed"),
        # osslsigncode 2.9 does not hold the signer to Authenticode's
        # content type: it exits 0 and says "ok", and no option of its
        # verify asks for that check.
        ("the signer's SignerInfo over the same bytes as plain data", changed(sound, path("type"), other_type), False,
         True, "the signer signed content of another type"),
        ("the signature transplanted onto another build", changed(sound, path("transplanted"), transplant), False,
         False, "the content the signer signed was changed"),
        ("an expired certificate",
         sign(keys, DELIVERED, path("expired"), "-h", "sha256", certs="expired-chain.pem"), False, False,
         "the signer's certificate expired on"),
        ("a certificate for web servers, not for code",
         sign(keys, DELIVERED, path("web"), "-h", "sha256", certs="web-chain.pem"), False, False,
         "the signer's certificate is not for signing code"),
        ("an MD5 signature", sign(keys, DELIVERED, path("md5"), "-h", "md5"), False, False,
         "the file's digest is MD5, a broken digest"),
        ("the nested signature's RSA signature flipped",
         changed(dual, path("nested"), flip(nested["signature"].content + 10)), False, False,
         "in its nested signature (SHA256) by %s, the signer's signature does not hold" % SIGNER),
        # osslsigncode 2.9 accepts bytes hidden after the PKCS#7 inside the
        # table, as Windows does unless its certificate padding check is on,
        # and no option of its verify refuses them. It warns of an invalid
        # PE checksum here only because these cases leave the checksum as
        # signed; a forger who sets it anew meets no warning at all.
        ("16 bytes hidden inside the certificate table", changed(sound, path("padded"), hide(b"hidden, unsigned")),
         False, True, "bytes besides its PKCS#7 signature in the certificate table"),
        ("8 zero bytes more in the certificate table", changed(sound, path("zeros"), hide(b"\0" * 8)),
         False, True, "bytes besides its PKCS#7 signature in the certificate table"),
        ("bytes appended after the table", changed(sound, path("appended"), lambda d: d + b"appended"), False, False,
         "has bytes after its signature"),
        ("the file cut short", changed(sound, path("truncated"), lambda d: d[:-100]), False, False,
         "reaching past the end of the file"),
    ]


def forgeries(scratch):
    keys = make_keys(scratch)
    for name, path, sound, reference, named in cases(scratch, keys):
        status, text = run(INSTKIT, "verify", path)
        check("%s: instkit verify's status" % name, 0 if sound else 1, status)
        if named:
            check("%s: instkit names it" % name, (True, text), (named in text, text))
        else:
            check("%s: instkit says the trust was not checked" % name, True,
                  "the signer's trust was not checked" in text)
        status, text = run(INSTKIT, "verify", "--ca", keys["root.pem"], path)
        check("%s: instkit verify --ca's status" % name, (0 if sound else 1, True),
              (status, "the signer's trust was not checked" not in text))
        check("%s: osslsigncode verify's verdict" % name, reference, reference_verdict(path, keys["root.pem"]))
        fault = authenticode.check(path)
        check("%s: the test's own checker" % name, sound, fault is None)

    sound = os.path.join(scratch, "sound.exe")
    status, text = run(INSTKIT, "verify", "--ca", keys["other-root.pem"], sound)
    check("a signer that chains to another root", (1, True),
          (status, "does not chain to a root of '%s'" % keys["other-root.pem"] in text))
    status, text = run(INSTKIT, "list", os.path.join(scratch, "rsa.exe"))
    check("list shows a broken signature as such", (0, True),
          (status, "does not hold: the signer's signature does not hold" in text))
    status, text = run(INSTKIT, "verify", os.path.join(scratch, "sha1.exe"))
    check("SHA-1 alone is named weak", (0, True), (status, "weak: SHA-1 alone" in text))
    status, text = run(INSTKIT, "verify", "--ca", os.path.join(scratch, "missing.pem"), sound)
    check("--ca with a file that does not read", (1, True), (status, "missing.pem" in text))


if __name__ == "__main__":
    INSTKIT, STUB, DELIVERED = sys.argv[1:4]
    run_in_scratch("instkit-signature-checks-", forgeries)
