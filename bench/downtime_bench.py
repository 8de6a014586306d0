#!/usr/bin/env python3
"""Downtime benchmark: how long an unattended upgrade keeps the server down,
under Wine, for two installer builds side by side.

For each build, each way the server runs (an NT service on Windows XP, a
program on Windows 98) and each product size, one Wine session (the
end-to-end harness, tests/e2e) sets the sample product up with the build's
installer, starts the server, and runs the same installer again with /s:
an upgrade over the running server. The product is the build's sample
product with a generated filler file that makes it 1, 20 or 100 MB, a
first and a last small file around it (the archive packs files in name
order).

From the server's own log (C:\\mw_log.txt, GetTickCount milliseconds) it
prints:
  downtime      from the stop request (the service's stop control, or the
                program's wParam 2) to the new server's "started"
  own stop      from the stop request to the old server's "stopped"
  own start     from the new server process's "launched" to its "started"
  staging       from the first product file's last write to the last one's,
                by the host's clock (the stage is unpacked in name order
                and moved in by renames, which keep those times)
and, last, the downtime beyond the server's own stop and start.

A build is a source tree whose build/host (instkit) and build/win32 (the
stub, the sample programs, the driver) are built; --old-rev builds a git
revision in a temporary worktree first (scripts/bench --downtime does the
rest).

    bench/downtime_bench.py [--old TREE | --old-rev REV] [--new TREE]
                            [--sizes 1 20 100] [--modes service program]
                            [--rounds N] [--work DIR] [--keep-old]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import prefix  # noqa: E402
from harness.session import Session  # noqa: E402

PRODUCT_KEY = r"HKLM\Software\Keltermax\MailWarden"
INSTALL_FOLDER = r"C:\Program Files\MailWarden"
SERVER = INSTALL_FOLDER + r"\MailWarden.exe"
FIRST_FILE, LAST_FILE = "0000-first.txt", "zzzz-last.txt"
FILLER = "queue-filler.dat"
VERSIONS = {"service": "winxp", "program": "win98"}
START_SERVER = {"service": "service-start MailWarden", "program": 'run-background "%s"' % SERVER}
# Under qemu a session with a 100 MB product takes minutes.
SESSION_SECONDS = 900


def remove_worktree(tree):
    subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", tree], check=False)


def build_revision(revision, work):
    """A temporary worktree of revision with its host and win32 builds."""
    tree = os.path.join(work, "old-tree")
    if os.path.exists(tree):
        remove_worktree(tree)
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, revision], check=True)
    for preset in ("host", "win32"):
        subprocess.run(["cmake", "--preset", preset], cwd=tree, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "host", "-j2", "--target", "instkit"], cwd=tree, check=True)
    subprocess.run(["cmake", "--build", "--preset", "win32", "-j2"], cwd=tree, check=True)
    return tree


def build_parts(tree):
    """What an installer of the tree is made of, from its win32 build."""
    win32 = os.path.join(tree, "build", "win32")
    with open(os.path.join(win32, "tests", "e2e", "e2e.json")) as config_file:
        config = json.load(config_file)
    parts = {
        "instkit": os.path.join(tree, "build", "host", "instkit"),
        "stub": os.path.join(win32, "stub", "Installer.exe"),
        "setup": os.path.join(win32, "samples", "Setup.exe"),
        "product": config["product"],
        "driver": config["driver"],
        "samples": config["samples"],
    }
    missing = [path for path in [parts["instkit"], parts["stub"], parts["setup"], parts["driver"]] + parts["product"]
               if not os.path.exists(path)]
    if missing:
        sys.exit("%s is not built: missing %s" % (tree, ", ".join(missing)))
    return parts


def make_installer(parts, megabytes, folder):
    """The build's installer of the sample product made megabytes large."""
    setup, product = os.path.join(folder, "setup"), os.path.join(folder, "product")
    for path in (setup, product):
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    shutil.copy(parts["setup"], setup)
    for path in parts["product"]:
        shutil.copy(path, product)
    for name in (FIRST_FILE, LAST_FILE):
        with open(os.path.join(product, name), "w") as marker:
            marker.write("The %s file of the product.\r\n" % name.split("-")[1].split(".")[0])
    size = sum(os.path.getsize(os.path.join(product, name)) for name in os.listdir(product))
    subprocess.run([sys.executable, os.path.join(ROOT, "tests", "e2e", "fixtures", "large_file.py"),
                    os.path.join(product, FILLER), str(max(0, megabytes * 1000000 - size))], check=True)
    installer = os.path.join(folder, "Installer.exe")
    subprocess.run([parts["instkit"], "build", "-o", installer, "--stub", parts["stub"], "--setup", setup,
                    "--product", product], check=True, stdout=subprocess.DEVNULL)
    return installer


def measure(parts, installer, mode, work, label):
    """One session: setup, server started, upgrade with /s; the figures in
    milliseconds, or None with the reason."""
    config = {"driver": parts["driver"], "installers": {"bench": installer}, "samples": parts["samples"],
              "work": work, "testbed": os.path.join(work, "testbed.txt")}
    session = Session(label, VERSIONS[mode], config, SESSION_SECONDS)
    session.run(r"""
        reg-delete {key}
        run bench\Installer.exe
        {start}
        wait-log server started
        run bench\Installer.exe /s
        wait-log server started
    """.format(key=PRODUCT_KEY, start=START_SERVER[mode]))
    log = session.log
    figures, reason = read_figures(session, mode)
    if figures:
        prefix.remove_prefix(session.prefix)
    else:
        reason += "\n(the prefix is kept: %s)" % session.prefix
    return figures, reason


def read_figures(session, mode):
    log = session.log
    try:
        request = log.first("server", "stop-request" if mode == "service" else "broadcast 2")
        stopped = log.first("server", "stopped")
        launches, starts = log.find("server", "launched"), log.find("server", "started")
        if not (request and stopped and len(starts) >= 2):
            return None, "the log lacks a stop or a second start:\n" + log.format()
        first, last = (os.path.getmtime(session.host_path(INSTALL_FOLDER + "\\" + name))
                       for name in (FIRST_FILE, LAST_FILE))
        return {
            "downtime": starts[1].tick - request.tick,
            "own stop": stopped.tick - request.tick,
            # A server built before it logged "launched" gives none.
            "own start": starts[1].tick - launches[-1].tick if len(launches) >= 2 else None,
            "staging": round((last - first) * 1000),
        }, None
    except OSError as error:
        return None, "a product file is missing: %s" % error


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    old = parser.add_mutually_exclusive_group()
    old.add_argument("--old", help="source tree of the old build (built)")
    old.add_argument("--old-rev", help="git revision of the old build, built in a temporary worktree (removed at"
                     " the end unless --keep-old)")
    parser.add_argument("--keep-old", action="store_true", help="keep the worktree of --old-rev, built, for --old")
    parser.add_argument("--new", default=ROOT, help="source tree of the new build (default: this one)")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 20, 100], help="product sizes in MB")
    parser.add_argument("--modes", nargs="+", default=["service", "program"], choices=sorted(VERSIONS))
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "downtime-bench"))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    trees = []
    if args.old_rev:
        trees.append(("old " + args.old_rev, build_revision(args.old_rev, args.work)))
    elif args.old:
        trees.append(("old", os.path.abspath(args.old)))
    trees.append(("new", os.path.abspath(args.new)))
    try:
        print_figures(trees, args)
    finally:
        if args.old_rev and not args.keep_old:
            remove_worktree(trees[0][1])


def print_figures(trees, args):
    columns = ["downtime", "own stop", "own start", "staging"]
    print("Downtime of an unattended upgrade over the running server, under Wine; milliseconds, median"
          " (lowest-highest) of %d round(s):" % args.rounds)
    print("  %-22s %-8s %6s  %s  %s" % ("build", "server", "MB", "  ".join("%-20s" % c for c in columns),
                                        "beyond own stop+start"))
    for label, tree in trees:
        parts = build_parts(tree)
        for megabytes in args.sizes:
            folder = os.path.join(args.work, "%s-%d" % (label.replace(" ", "-"), megabytes))
            installer = make_installer(parts, megabytes, folder)
            for mode in args.modes:
                runs = []
                for round_number in range(args.rounds):
                    figures, reason = measure(parts, installer, mode, args.work,
                                              "downtime-%s-%d-%s-%d" % (label.replace(" ", "-"), megabytes, mode,
                                                                        round_number))
                    if figures is None:
                        print("  %-22s %-8s %6d  not measured: %s" % (label, mode, megabytes, reason))
                        continue
                    runs.append(figures)
                if not runs:
                    continue
                cells = []
                for column in columns + ["beyond"]:
                    values = [r["downtime"] - r["own stop"] - r["own start"] if column == "beyond" else r[column]
                              for r in runs if r["own start"] is not None or column not in ("own start", "beyond")]
                    cells.append("%7d (%d-%d)" % (statistics.median(values), min(values), max(values)) if values
                                 else "      -")
                print("  %-22s %-8s %6d  %s" % (label[:22], mode, megabytes, "  ".join("%-20s" % c for c in cells)))
    # scripts/wine/lib.sh registers qemu for 32-bit programs where the
    # kernel cannot run them itself.
    if os.path.exists("/proc/sys/fs/binfmt_misc/qemu-i386"):
        print("Wine's 32-bit programs ran under qemu's emulation, every figure several times a native"
              " machine's: compare the builds and the sizes, not the absolute times.")
    else:
        print("Wine's 32-bit programs ran natively.")


if __name__ == "__main__":
    main()
