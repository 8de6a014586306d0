#!/usr/bin/env python3
"""instkit_package.py MAKE_DEB INSTKIT STUB.exe VERSION SETUP.exe PRODUCT_FILE...

The release package as a user gets it: made by scripts/make-deb from this
build's instkit and stub, unpacked into a scratch root (dpkg -x), and used
from there, outside any source or build tree, with a clean environment:
instkit finds the packaged stub by itself, builds an installer, signs it
with a throw-away certificate and verifies it."""

import os
import shutil
import subprocess
import sys

from checklist import check, run_in_scratch


def run(command, cwd=None):
    env = {"PATH": "/usr/bin:/bin", "HOME": cwd or "/nonexistent"}
    done = subprocess.run(command, capture_output=True, text=True, cwd=cwd, env=env)
    return done.returncode, done.stdout + done.stderr


def main(scratch):
    status, text = run([MAKE_DEB, INSTKIT, STUB, VERSION, os.path.join(scratch, "package")])
    deb = os.path.join(scratch, "package", "instkit_%s_amd64.deb" % VERSION)
    check("make-deb", (0, deb), (status, text.strip()))
    fields = {}
    for line in run(["dpkg-deb", "--field", deb])[1].splitlines():
        if ": " in line:
            name, value = line.split(": ", 1)
            fields[name] = value
    check("package fields", ("instkit", VERSION, "amd64", "osslsigncode"),
          (fields.get("Package"), fields.get("Version"), fields.get("Architecture"), fields.get("Depends")))
    check("package files", ["./usr/bin/instkit", "./usr/lib/instkit/Installer.exe"],
          sorted(line.split()[-1] for line in run(["dpkg-deb", "--contents", deb])[1].splitlines()
                 if line.split()[-1].startswith(("./usr/bin/", "./usr/lib/instkit/")) and not line.startswith("d")))

    root = os.path.join(scratch, "root")
    check("dpkg -x", 0, run(["dpkg", "-x", deb, root])[0])
    instkit = os.path.join(root, "usr", "bin", "instkit")
    work = os.path.join(scratch, "work")
    for folder, files in (("setup", [SETUP]), ("product", PRODUCT)):
        os.makedirs(os.path.join(work, folder))
        for file in files:
            shutil.copy(file, os.path.join(work, folder))
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Package Test",
         "-keyout", "key.pem", "-out", "cert.pem"], cwd=work)

    status, text = run([instkit, "build", "-o", "Installer.exe", "--setup", "setup", "--product", "product",
                        "--version", VERSION + ".0", "--key", "key.pem", "--cert", "cert.pem"], cwd=work)
    check("build with the packaged instkit and its stub", (0, ""), (status, text))
    status, text = run([instkit, "verify", "Installer.exe"], cwd=work)
    check("verify", (0, True), (status, "is sound: signed by CN=Package Test (SHA256), not timestamped, holds;" in text))
    # The packaged stub is the one built into it, byte for byte: the
    # resources instkit adds aside, a build onto it equals one onto the
    # build's stub.
    status, text = run([instkit, "build", "-o", "plain.exe", "--setup", "setup", "--product", "product"], cwd=work)
    status2, text2 = run([instkit, "build", "-o", "with-stub.exe", "--stub", STUB, "--setup", "setup",
                          "--product", "product"], cwd=work)
    check("builds onto the packaged and the given stub", (0, 0), (status, status2))
    check("the default stub is the packaged one", True,
          open(os.path.join(work, "plain.exe"), "rb").read() == open(os.path.join(work, "with-stub.exe"), "rb").read())


if __name__ == "__main__":
    MAKE_DEB, INSTKIT, STUB, VERSION, SETUP = sys.argv[1:6]
    PRODUCT = sys.argv[6:]
    run_in_scratch("instkit-package-", main)
