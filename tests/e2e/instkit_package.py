#!/usr/bin/env python3
"""instkit_package.py MAKE_DEB INSTKIT STUB.exe ACTION.dll VERSION SOURCE_DIR SETUP.exe PRODUCT_FILE...

The release package as Debian and a user get it: made by scripts/make-deb
from this build's instkit, stub and MSI custom action, held to lintian (no
error, no warning),
made again from an instkit built from a copy of the sources in another
folder and compared byte for byte, then unpacked into a scratch root
(dpkg -x) and used from there, outside any source or build tree, with a
clean environment: instkit finds the packaged stub by itself, builds an
installer, signs it with a throw-away certificate and verifies it, wraps it
into an MSI that carries the packaged custom action, and the completion
offers its options."""

import os
import shutil
import subprocess
import sys

from checklist import check, run_in_scratch


def run(command, cwd=None, env=None):
    base = {"PATH": "/usr/bin:/bin", "HOME": cwd or "/nonexistent"}
    done = subprocess.run(command, capture_output=True, text=True, cwd=cwd, env=dict(base, **(env or {})))
    return done.returncode, done.stdout + done.stderr


def source_date_epoch():
    status, text = run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"])
    return text.strip() if status == 0 else "1700000000"


def make_deb(instkit, folder):
    status, text = run([MAKE_DEB, instkit, STUB, ACTION, VERSION, folder], env={"SOURCE_DATE_EPOCH": EPOCH})
    deb = os.path.join(folder, "instkit_%s_amd64.deb" % VERSION)
    check("make-deb %s" % instkit, (0, deb), (status, text.strip()))
    return deb


def instkit_built_elsewhere(scratch):
    """instkit built from a copy of the sources in another folder, with the
    same preset: only instkit, to spare the suite a second full build."""
    source = os.path.join(scratch, "elsewhere", "a", "longer", "path", "src")
    shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build", ".git"))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    status, text = run(["cmake", "--preset", "host"], cwd=source, env=env)
    check("configure the copy", 0, status)
    status, text = run(["cmake", "--build", "--preset", "host", "-j2", "--target", "instkit"], cwd=source, env=env)
    check("build instkit from the copy", (0, ""), (status, text if status else ""))
    return os.path.join(source, "build", "host", "instkit")


def package(scratch):
    deb = make_deb(INSTKIT, os.path.join(scratch, "package"))
    fields = {}
    for line in run(["dpkg-deb", "--field", deb])[1].splitlines():
        if ": " in line:
            name, value = line.split(": ", 1)
            fields[name] = value
    depends = [d.split(" ")[0] for d in fields.get("Depends", "").split(", ")]
    check("package fields", ("instkit", VERSION, "amd64", True, True, "wixl"),
          (fields.get("Package"), fields.get("Version"), fields.get("Architecture"), "libssl3" in depends,
           "osslsigncode" in depends, fields.get("Recommends")))
    listing = [line.split() for line in run(["dpkg-deb", "--contents", deb])[1].splitlines()]
    check("the package's root folder", ["drwxr-xr-x", "root/root", "./"], [listing[0][i] for i in (0, 1, 5)])
    check("package files",
          ["./usr/bin/instkit", "./usr/lib/instkit/Installer.exe", "./usr/lib/instkit/RunInstaller.dll",
           "./usr/share/bash-completion/completions/instkit", "./usr/share/doc/instkit/changelog.gz",
           "./usr/share/doc/instkit/copyright", "./usr/share/man/man1/instkit.1.gz"],
          sorted(entry[5] for entry in listing if not entry[0].startswith("d")))
    check("md5sums", True, " md5sums" in run(["dpkg-deb", "--info", deb])[1])

    status, text = run(["lintian", "--fail-on", "error,warning", deb])
    tags = [line for line in text.splitlines() if line[:2] in ("E:", "W:")]
    check("lintian: no error and no warning", (0, []), (status, tags))

    second = make_deb(instkit_built_elsewhere(scratch), os.path.join(scratch, "second"))
    same = open(deb, "rb").read() == open(second, "rb").read()
    check("two builds in two folders give the same package", True, same)
    if not same:
        sums = [run(["sh", "-c", "dpkg-deb --ctrl-tarfile %s | tar -xO ./md5sums" % d])[1] for d in (deb, second)]
        check("the files that differ", sums[0], sums[1])

    root = os.path.join(scratch, "root")
    check("dpkg -x", 0, run(["dpkg", "-x", deb, root])[0])
    instkit = os.path.join(root, "usr", "bin", "instkit")
    elf = run(["readelf", "-d", "-S", instkit])[1]
    check("instkit links libcrypto, stripped", (True, False), ("libcrypto.so.3" in elf, ".symtab" in elf))
    return root, instkit


def use(scratch, root, instkit):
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

    # The MSI carries the packaged custom action, read back by msiinfo.
    status, text = run([instkit, "msi", "-o", "Installer.msi", "Installer.exe"], cwd=work)
    check("msi with the packaged instkit", (0, True), (status, text.startswith("'Installer.msi': ")))
    action = subprocess.run(["msiinfo", "extract", os.path.join(work, "Installer.msi"), "Binary.RunInstallerDll"],
                            capture_output=True).stdout
    check("the MSI's custom action is the packaged one", True,
          action == open(os.path.join(root, "usr", "lib", "instkit", "RunInstaller.dll"), "rb").read())
    # wixl is only recommended: without it, msi names the package to install.
    status, text = run([instkit, "msi", "-o", "other.msi", "Installer.exe"], cwd=work, env={"PATH": work})
    check("msi without wixl", (1, True), (status, "(Debian package wixl)" in text))

    # What bash offers after "instkit build --co" and "instkit bra".
    completion = os.path.join(root, "usr", "share", "bash-completion", "completions", "instkit")
    script = ('source /usr/share/bash-completion/bash_completion; source "$1"; '
              'for line in "instkit build --co" "instkit bra" "instkit branding s"; do '
              'COMP_LINE=$line; COMP_WORDS=($line); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_POINT=${#line}; '
              '_instkit; echo "${COMPREPLY[*]}"; done')
    status, text = run(["bash", "-c", script, "bash", completion], env={"PATH": os.path.dirname(instkit) + ":/usr/bin:/bin"})
    check("bash completion", (0, ["--company --copyright", "branding brand", "show"]), (status, text.splitlines()))


def main(scratch):
    root, instkit = package(scratch)
    use(scratch, root, instkit)


if __name__ == "__main__":
    MAKE_DEB, INSTKIT, STUB, ACTION, VERSION, SOURCE, SETUP = sys.argv[1:8]
    PRODUCT = sys.argv[8:]
    EPOCH = source_date_epoch()
    run_in_scratch("instkit-package-", main)
