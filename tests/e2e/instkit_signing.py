#!/usr/bin/python3
"""instkit_signing.py INSTKIT STUB.exe DELIVERED.exe ICON.ico TSA.cnf

Signing and identity of built installers, on the real stub and installer
of this build, with a throw-away certificate made here: instkit sign with
a PKCS#12 file or a PEM key and certificate, the password from a file or
the environment; osslsigncode, the reference, finds the digest sound; a
changed byte is found by instkit verify; brand and build on a signed file
sign again with the key or refuse without it, leaving the file as it was; a
timestamp from a local RFC 3161 server is in the signature; signing again
keeps a timestamp and a nested signature or refuses, and says another key;
a server that never answers is given up after --timeout; an interrupted
signing ends osslsigncode and leaves nothing behind; a symbolic link signs
the file it names, a file with two names is refused.
The version resource and the icon that build writes are read back with
pefile, a reader independent of instkit."""

import base64
import datetime
import http.server
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

import pefile
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

import authenticode

from checklist import check, failures, run_in_scratch

SIGNER = "CN=Instkit Test Signer, O=Example"


def run(*command, env=None, timeout=None):
    done = subprocess.run(list(command), capture_output=True, text=True, env=env, timeout=timeout)
    return done.returncode, done.stdout + done.stderr


def instkit(*arguments, env=None):
    status, text = run(INSTKIT, *arguments, env=env)
    if status < 0:
        failures.append("instkit %s: killed by signal %d" % (" ".join(arguments), -status))
    return status, text


def reference_digest_matches(path):
    """What osslsigncode verify says of the digest (True, False) or None when it finds no signature."""
    _, text = run("osslsigncode", "verify", "-in", path)
    current = [line.split(":", 1)[1].strip() for line in text.splitlines() if line.startswith("Current message digest")]
    calculated = [line.split(":", 1)[1].strip() for line in text.splitlines()
                  if line.startswith("Calculated message digest")]
    return current[0] == calculated[0] if current and calculated else None


def make_keys(scratch):
    key, cert, p12 = (os.path.join(scratch, name) for name in ("key.pem", "cert.pem", "test.p12"))
    password = os.path.join(scratch, "password")
    open(password, "w").write("secret words")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=Instkit Test Signer/O=Example", "-keyout", key, "-out", cert)
    run("openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout", "file:" + password)
    return key, cert, p12, password


def copy(scratch, name, source=None):
    path = os.path.join(scratch, name)
    shutil.copyfile(source or DELIVERED, path)
    return path


def signing(scratch):
    key, cert, p12, password = make_keys(scratch)
    with_p12 = ["--pkcs12", p12, "--password-file", password]

    a = copy(scratch, "a.exe")
    status, text = instkit("sign", a, *with_p12)
    check("sign with a PKCS#12 file and a password file",
          (0, "signed by %s (SHA256), not timestamped, holds; the signer's trust was not checked (give --ca FILE)" % SIGNER),
          (status, text.strip()[len("'%s': " % a):-1]))
    check("the reference's digest of the signed file", True, reference_digest_matches(a))
    status, text = instkit("verify", a)
    check("verify of the signed file", (0, True), (status, "is sound: signed by %s (SHA256), not timestamped, holds;" % SIGNER in text))
    signed_once = open(a, "rb").read()
    check("signing again replaces the signature", 0, instkit("sign", a, *with_p12)[0])
    check("one signature, not two", len(signed_once), len(open(a, "rb").read()))

    b = copy(scratch, "b.exe")
    env = dict(os.environ, INSTKIT_SIGN_PASSWORD="secret words")
    check("sign with the password from the environment", 0, instkit("sign", b, "--pkcs12", p12, env=env)[0])
    check("the reference's digest", True, reference_digest_matches(b))
    c = copy(scratch, "c.exe")
    check("sign with a PEM key and certificate", 0, instkit("sign", c, "--key", key, "--cert", cert)[0])
    check("the reference's digest", True, reference_digest_matches(c))

    # Refusals leave the file as it was.
    d = copy(scratch, "d.exe")
    wrong = os.path.join(scratch, "wrong")
    open(wrong, "w").write("not the password")
    for arguments, expected_status, shown in [
        (("sign", d, "--pkcs12", p12, "--password-file", wrong), 1, "Couldn't sign '%s'" % d),
        (("sign", d, "--pkcs12", p12, "--password", "secret words"), 2, "a password is never taken from the command line"),
        (("sign", d), 2, "a signing key is needed"),
        (("sign", d, "--key", key), 2, "--key and --cert go together"),
        (("sign", d, "--pkcs12", p12, "--key", key, "--cert", cert), 2, "either --pkcs12 or --key and --cert"),
    ]:
        status, text = instkit(*arguments)
        check("instkit %s: status and message" % " ".join(arguments[2:]), (expected_status, True), (status, shown in text))
    check("a refused signing leaves the file", open(DELIVERED, "rb").read(), open(d, "rb").read())

    # A byte changed after signing.
    changed = copy(scratch, "changed.exe", a)
    data = bytearray(open(changed, "rb").read())
    data[0x50] ^= 0x01   # in the DOS stub's text: the program still runs, the digest no longer holds
    open(changed, "wb").write(bytes(data))
    status, text = instkit("verify", changed)
    check("verify of a file changed after signing", (1, True),
          (status, "'%s' is signed by %s, but the file was changed after signing" % (changed, SIGNER) in text))
    status, text = instkit("list", changed)
    check("list of it", True, "signature: signed by %s (SHA256), not timestamped, does not hold: the file was changed after signing" % SIGNER
          in text)
    check("the reference agrees", False, reference_digest_matches(changed))

    # brand on a signed installer: refused without the key, signed again with it.
    branding = os.path.join(scratch, "relay.lib")
    instkit("branding", "write", branding, "PN=Relay One", "EX=relay.exe")
    before = open(a, "rb").read()
    for arguments in (("brand", a, branding), ("brand", "--clear", a)):
        status, text = instkit(*arguments)
        check("%s without the key" % " ".join(arguments[:2]), (1, True),
              (status, "'%s' is signed by %s; changing it would leave a signature that no longer holds" % (a, SIGNER) in text))
    check("the refused brand leaves the file", before, open(a, "rb").read())
    check("brand with the key", 0, instkit("brand", a, branding, *with_p12)[0])
    check("the reference's digest after brand", True, reference_digest_matches(a))
    status, text = instkit("verify", a)
    check("verify after brand", (0, True), (status, "(give --ca FILE); Relay One (server relay.exe)" in text))
    check("brand --clear with the key", 0, instkit("brand", "--clear", a, "--key", key, "--cert", cert)[0])
    check("the reference's digest after brand --clear", True, reference_digest_matches(a))

    # build onto a signed stub.
    stub = copy(scratch, "stub.exe", STUB)
    check("sign the stub", 0, instkit("sign", stub, *with_p12)[0])
    out = os.path.join(scratch, "built.exe")
    status, text = instkit("build", "-o", out, "--stub", stub, "--no-setup", "--no-product")
    check("build onto a signed stub without the key", (1, True, False),
          (status, "The stub '%s' is signed by %s" % (stub, SIGNER) in text, os.path.exists(out)))
    check("build onto a signed stub with the key", 0,
          instkit("build", "-o", out, "--stub", stub, "--no-setup", "--no-product", *with_p12)[0])
    check("the reference's digest of the build", True, reference_digest_matches(out))
    check("verify of the build", 0, instkit("verify", out)[0])


def local_timestamp_server(scratch):
    """An RFC 3161 server on this machine, answering with openssl ts -reply
    under a throw-away TSA certificate; returns the server and its URL."""
    tsa_key, tsa_cert = os.path.join(scratch, "tsa.key"), os.path.join(scratch, "tsa.pem")
    serial = os.path.join(scratch, "tsa.serial")
    open(serial, "w").write("01\n")
    environment = dict(os.environ, TSA_SERIAL=serial)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Instkit Test TSA",
        "-keyout", tsa_key, "-out", tsa_cert, "-config", TSA_CONFIG, "-extensions", "tsa_ext", env=environment)

    class Authority(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query, reply = os.path.join(scratch, "query.tsq"), os.path.join(scratch, "reply.tsr")
            open(query, "wb").write(self.rfile.read(int(self.headers["Content-Length"])))
            subprocess.run(["openssl", "ts", "-reply", "-config", TSA_CONFIG, "-section", "tsa_config",
                            "-queryfile", query, "-signer", tsa_cert, "-inkey", tsa_key, "-out", reply],
                           capture_output=True, env=environment)
            answer(self, "application/timestamp-reply", open(reply, "rb").read())

        def log_message(self, *arguments):
            pass

    server, url = serve(Authority)
    return server, url, tsa_cert


def answer(handler, content_type, body):
    handler.send_response(200)
    handler.send_header("Content-Type", content_type)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


def serve(handler):
    """An HTTP server on this machine with the handler, serving in a thread; the server and its URL."""
    server = http.server.HTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def timestamp(scratch):
    key, cert, _, _ = make_keys(scratch)
    server, url, tsa_cert = local_timestamp_server(scratch)
    try:
        stamped = copy(scratch, "stamped.exe")
        check("sign with a timestamp", 0, instkit("sign", stamped, "--key", key, "--cert", cert, "--timestamp", url)[0])
        _, text = run("osslsigncode", "verify", "-in", stamped, "-TSA-CAfile", tsa_cert)
        check("the reference finds the timestamp and its signature sound", (True, True),
              ("Timestamp time:" in text, "Timestamp Server Signature verification: ok" in text))
        check("the reference's digest", True, reference_digest_matches(stamped))
        status, text = instkit("verify", stamped)
        check("verify shows the timestamp with its time", (0, True),
              (status, re.search(r"\(SHA256\), timestamped \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC by CN=Instkit Test TSA, "
                                 r"holds;", text) is not None))
        resigning(scratch, stamped, key, cert, url)
        expiring(scratch, url)
        countersignature(scratch, tsa_cert)
    finally:
        server.shutdown()
        server.server_close()
    # A server that does not answer: the file is left as it was.
    unstamped = copy(scratch, "unstamped.exe")
    status, text = instkit("sign", unstamped, "--key", key, "--cert", cert, "--timestamp", url)
    check("sign with a timestamp server that does not answer", (1, True, True),
          (status, "Couldn't sign '%s'" % unstamped in text, open(unstamped, "rb").read() == open(DELIVERED, "rb").read()))


def expiring(scratch, url):
    """A certificate that expires seconds after a timestamped signature: the
    signature holds, and verify says the certificate expired after the
    timestamp. One that had expired before the timestamp does not hold."""
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Instkit Short Signer")])
    now = datetime.datetime.utcnow().replace(microsecond=0)
    key_path = os.path.join(scratch, "short.key")
    open(key_path, "wb").write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                 serialization.NoEncryption()))
    files = {}
    for label, until in (("short", now + datetime.timedelta(seconds=4)), ("gone", now - datetime.timedelta(hours=1))):
        certificate = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
                       .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
                       .not_valid_after(until).sign(key, hashes.SHA256()))
        cert_path = os.path.join(scratch, label + ".pem")
        open(cert_path, "wb").write(certificate.public_bytes(serialization.Encoding.PEM))
        files[label] = copy(scratch, label + ".exe")
        check("sign with the %s certificate" % label, 0,
              instkit("sign", files[label], "--key", key_path, "--cert", cert_path, "--timestamp", url)[0])
    # Three seconds past the expiry: a fresh virtual machine's clock may
    # still be stepped back a little by its time service.
    time.sleep(max(0.0, (now + datetime.timedelta(seconds=7) - datetime.datetime.utcnow()).total_seconds()))
    # What verify said is shown whole where it lacks the words looked for.
    said = "its certificate expired on %s UTC, after the timestamp, holds" % (now + datetime.timedelta(seconds=4))
    status, text = instkit("verify", files["short"])
    check("a certificate that expired after the timestamp: sound, and said", (0, said),
          (status, said if said in text else text))
    said = "the signer's certificate expired on %s UTC, before the timestamp" % (now - datetime.timedelta(hours=1))
    status, text = instkit("verify", files["gone"])
    check("a certificate that expired before the timestamp", (1, said), (status, said if said in text else text))


def countersignature(scratch, tsa_cert):
    """The older Authenticode timestamp, a countersignature, made by
    osslsigncode -t from a local server that answers as such a server does
    (a PKCS#7 over the signature's value, in base64): verify shows its time,
    and a flipped byte of its signature is found."""
    tsa_key = os.path.join(scratch, "tsa.key")

    class Countersigner(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            request = base64.b64decode(self.rfile.read(int(self.headers["Content-Length"])))
            # TimeStampRequest: SEQUENCE { type, ContentInfo { data, [0] { OCTET STRING } } }
            content = authenticode.Node(request, 0, len(request)).children()[-1]
            value, reply = os.path.join(scratch, "value.bin"), os.path.join(scratch, "reply.der")
            open(value, "wb").write(content.children()[1].children()[0].value())
            subprocess.run(["openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256",
                            "-in", value, "-signer", tsa_cert, "-inkey", tsa_key, "-outform", "DER", "-out", reply],
                           capture_output=True)
            answer(self, "application/octet-stream", base64.b64encode(open(reply, "rb").read()))

        def log_message(self, *arguments):
            pass

    key, cert, _, _ = make_keys(scratch)
    server, url = serve(Countersigner)
    countersigned = os.path.join(scratch, "countersigned.exe")
    try:
        status, text = run("osslsigncode", "sign", "-h", "sha256", "-certs", cert, "-key", key, "-t", url,
                           "-in", DELIVERED, "-out", countersigned)
    finally:
        server.shutdown()
        server.server_close()
    check("osslsigncode -t with the local countersigning server", 0, status)
    status, text = instkit("verify", countersigned)
    check("verify shows the countersignature's time", (0, True),
          (status, re.search(r"\(SHA256\), timestamped \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC by CN=Instkit Test TSA, holds;",
                             text) is not None))
    data = bytearray(open(countersigned, "rb").read())
    outer = authenticode.signatures(bytes(data))[0]
    # The countersignature's own signature is the table's last OCTET STRING
    # of the key's size (2048 bits), just before the zeros that align it.
    table = authenticode.certificate_table(bytes(data))
    at = table.end - 100
    check("the countersignature's signature lies after the signer's", True, at > outer["signature"].end)
    data[at] ^= 0x01
    open(countersigned, "wb").write(bytes(data))
    status, text = instkit("verify", countersigned)
    check("a flipped byte of the countersignature's signature", (1, True),
          (status, "its timestamp's signer's signature does not hold" in text))


def resigning(scratch, stamped, key, cert, url):
    """brand keeps what the signature had: its timestamp asked again, or
    refused without a server to ask; a nested SHA-256 signature; and says
    when the key is another."""
    branding = os.path.join(scratch, "keep.lib")
    instkit("branding", "write", branding, "PN=Kept", "EX=kept.exe")
    before = open(stamped, "rb").read()
    status, text = instkit("brand", stamped, branding, "--key", key, "--cert", cert)
    check("brand of a timestamped file without --timestamp is refused, naming what would be lost", (1, True, True),
          (status, "is signed by %s with a timestamp (" % SIGNER in text and "signing it again would lose it" in text,
           open(stamped, "rb").read() == before))
    status, text = instkit("brand", stamped, branding, "--key", key, "--cert", cert, "--timestamp", url)
    check("brand with --timestamp keeps a timestamp", (0, ""), (status, text))
    check("verify of it", (0, True), (status, "(SHA256), timestamped " in instkit("verify", stamped)[1]))

    dual = copy(scratch, "dual.exe")
    status, text = instkit("sign", dual, "--dual", "--key", key, "--cert", cert, "--timestamp", url)
    check("sign --dual: SHA-1 with a nested SHA-256 signature, both timestamped", (0, True),
          (status, re.search(r"signed by %s \(SHA1\), timestamped [^;]*, holds; nested signature by %s \(SHA256\), "
                             r"timestamped [^;]*, holds;" % (SIGNER, SIGNER), text) is not None))
    _, text = run("osslsigncode", "verify", "-in", dual)
    check("the reference finds both", ["SHA1", "SHA256"],
          [line.split(":")[1].strip() for line in text.splitlines() if line.startswith("Message digest algorithm  :")])
    other_key, other_cert = os.path.join(scratch, "other.key"), os.path.join(scratch, "other.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Another Signer",
        "-keyout", other_key, "-out", other_cert)
    status, text = instkit("brand", dual, branding, "--key", other_key, "--cert", other_cert, "--timestamp", url)
    check("brand of a dual signature with another key: kept dual, and the other key said", (0, True),
          (status, "'%s' was signed by %s; '%s' is now signed with another key." % (dual, SIGNER, dual) in text))
    check("the nested signature is kept", (0, True),
          (lambda r: (r[0], "(SHA1), timestamped" in r[1] and "nested signature by CN=Another Signer (SHA256)" in r[1]))(
              instkit("verify", dual)))


def never_answering_server():
    """A TCP server on 127.0.0.1 that accepts connections and never answers; its URL."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    held = []
    threading.Thread(target=lambda: [held.append(listener.accept()) for _ in iter(int, 1)], daemon=True).start()
    return "http://127.0.0.1:%d/" % listener.getsockname()[1]


def child_named(pid, name):
    """The pid of pid's child program name, or None."""
    for entry in os.listdir("/proc"):
        try:
            fields = open("/proc/%s/stat" % entry).read().rsplit(")", 1)[1].split()
            if entry.isdigit() and int(fields[1]) == pid and open("/proc/%s/comm" % entry).read().strip() == name:
                return int(entry)
        except (OSError, IndexError):
            pass
    return None


def running(pid):
    try:
        return open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def time_limit(scratch):
    """--timestamp gives up after --timeout; an interrupted sign ends
    osslsigncode and leaves no copy and no password behind."""
    key, cert, p12, _ = make_keys(scratch)
    url = never_answering_server()
    slow = copy(scratch, "slow.exe")
    status, text = run(INSTKIT, "sign", slow, "--key", key, "--cert", cert, "--timestamp", url, "--timeout", "2",
                       timeout=120)
    check("a timestamp server that accepts and never answers: given up with a clear error", (1, True, True),
          (status, "the timestamp server %s did not answer within 2 s (--timeout); the file is left as it was" % url
           in text, open(slow, "rb").read() == open(DELIVERED, "rb").read()))
    check("--timeout needs a number of seconds", (2, True),
          (lambda r: (r[0], "--timeout takes a number of seconds" in r[1]))(
              instkit("sign", slow, "--key", key, "--cert", cert, "--timestamp", url, "--timeout", "0")))

    temporary = os.path.join(scratch, "tmp")
    os.mkdir(temporary)
    interrupted = copy(scratch, "interrupted.exe")
    process = subprocess.Popen([INSTKIT, "sign", interrupted, "--pkcs12", p12, "--timestamp", url],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=dict(os.environ, TMPDIR=temporary, INSTKIT_SIGN_PASSWORD="secret words"))
    tool = None
    try:
        for _ in range(600):
            tool = child_named(process.pid, "osslsigncode")
            if tool or process.poll() is not None:
                break
            time.sleep(0.05)
        check("osslsigncode runs, waiting for the server", True, tool is not None)
        written = [os.path.join(folder, name) for folder, _, names in os.walk(temporary) for name in names
                   if b"secret words" in open(os.path.join(folder, name), "rb").read()]
        check("no file holds the password while signing", [], written)
        process.send_signal(signal.SIGTERM)
        _, errors = process.communicate(timeout=60)
        check("interrupted: the status and the message", (1, True),
              (process.returncode, "Signing '%s' was interrupted; the file is left as it was." % interrupted in errors))
        check("osslsigncode ended with it", False, tool is not None and running(tool))
        check("nothing left in the temporary folder", [], os.listdir(temporary))
        check("nothing left beside the file", ["interrupted.exe"],
              sorted(n for n in os.listdir(scratch) if n.startswith("interrupted")))
        check("the file is left as it was", True, open(interrupted, "rb").read() == open(DELIVERED, "rb").read())
    finally:
        if process.poll() is None:
            process.kill()
        if tool is not None and running(tool):
            os.kill(tool, signal.SIGKILL)


def links(scratch):
    """Through a symbolic link the file it names is signed; a file with two
    names is refused, both left as they were."""
    key, cert, _, _ = make_keys(scratch)
    real = copy(scratch, "real.exe")
    link = os.path.join(scratch, "link.exe")
    os.symlink(real, link)
    status, text = instkit("sign", link, "--key", key, "--cert", cert)
    check("sign through a symbolic link: the link stays, the file it names is signed", (0, True, True),
          (status, os.path.islink(link), "holds;" in instkit("verify", real)[1]))
    first = copy(scratch, "first.exe")
    second = os.path.join(scratch, "second.exe")
    os.link(first, second)
    status, text = instkit("sign", first, "--key", key, "--cert", cert)
    check("sign a file with two names: refused, both as they were", (1, True, True),
          (status, "'%s' has 2 names (hard links)" % first in text,
           open(second, "rb").read() == open(DELIVERED, "rb").read() and os.path.samefile(first, second)))


def identity(scratch):
    out = os.path.join(scratch, "versioned.exe")
    status, text = instkit("build", "-o", out, "--stub", STUB, "--no-setup", "--no-product",
                           "--version", "3.2.1.0", "--product-name", "MailWarden Relay", "--company", "Keltermax",
                           "--description", "Relay setup", "--copyright", "\u00a9 2026 Keltermax", "--icon", ICON)
    check("build with a version and an icon", (0, ""), (status, text))
    pe = pefile.PE(out)
    fixed = pe.VS_FIXEDFILEINFO[0]
    check("the fixed file and product version", (0x00030002, 0x00010000, 0x00030002, 0x00010000),
          (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS))
    strings = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                check("the string table's language and code page", b"040904B0", table.LangID.upper())
                strings.update({k.decode(): v.decode("utf-8") for k, v in table.entries.items()})
    check("the version strings", {"ProductName": "MailWarden Relay", "CompanyName": "Keltermax",
                                  "FileDescription": "Relay setup", "LegalCopyright": "\u00a9 2026 Keltermax",
                                  "FileVersion": "3.2.1.0", "ProductVersion": "3.2.1.0"}, strings)
    icons, groups = [], []
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in entry.directory.entries:
            for language in name.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                if entry.id == pefile.RESOURCE_TYPE["RT_ICON"]:
                    icons.append((name.id, data))
                elif entry.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
                    groups.append(data)
    ico = open(ICON, "rb").read()
    count = int.from_bytes(ico[4:6], "little")
    expected_images = []
    for i in range(count):
        entry = ico[6 + 16 * i:22 + 16 * i]
        size, offset = int.from_bytes(entry[8:12], "little"), int.from_bytes(entry[12:16], "little")
        expected_images.append((i + 1, ico[offset:offset + size]))
    check("the icon images, numbered from 1", expected_images, icons)
    expected_group = ico[:6] + b"".join(ico[6 + 16 * i:18 + 16 * i] + (i + 1).to_bytes(2, "little") for i in range(count))
    check("the icon group", [expected_group], groups)
    status, text = instkit("list", out)
    check("list shows them", (0, True, True, True),
          (status, "version: 3.2.1.0" in text, "ProductName: MailWarden Relay" in text,
           "icon: 2 images: 16x16 32-bit, 32x32 32-bit" in text))

    notes = os.path.join(scratch, "notes.txt")
    open(notes, "w").write("not an icon")
    for arguments, expected_status, shown in [
        (("--version", "3.x"), 2, "The version '3.x' is not one to four numbers of 0 to 65535"),
        (("--version", "1.2.3.4.5"), 2, "The version '1.2.3.4.5'"),
        (("--version", "70000"), 2, "The version '70000'"),
        (("--product-name", "x"), 2, "need --version"),
        (("--icon", notes), 1, "The icon file '%s' is not an icon file (.ico)." % notes),
    ]:
        status, text = instkit("build", "-o", os.path.join(scratch, "x.exe"), "--stub", STUB, "--no-setup",
                               "--no-product", *arguments)
        check("build %s" % " ".join(arguments), (expected_status, True), (status, shown in text))


if __name__ == "__main__":
    INSTKIT, STUB, DELIVERED, ICON, TSA_CONFIG = sys.argv[1:6]
    run_in_scratch("instkit-signing-", signing, timestamp, time_limit, links, identity)
