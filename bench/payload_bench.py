#!/usr/bin/env python3
"""Payload benchmark: instkit against ncompress on a product-shaped corpus.

Builds a corpus of executables, libraries, HTML pages and images found on
this machine, and a broad corpus of whatever stands in /usr/lib, /usr/bin
and /usr/share/doc (every file whose path hashes to one value in seven, so
the same files each run: compressed documents, data, scripts and programs
alike, which the product-shaped corpus leaves out); packs each kind, the
whole and the broad corpus with instkit and with
`compress -b13` (one .Z per file), times `instkit pack` against `compress
-b13` on the same files (one process each, all files) and prints the sizes,
kind by kind; then times `instkit extract` against
`compress -d` (ncompress's uncompress) on the same files: whole processes,
the two in turn over several rounds, CPU time (user + system, the kernel's
own accounting of each finished child) and wall time. It prints the median
of each with its spread (lowest to highest) and the median of the ratios of
the two runs of each round, for each kind and for the whole corpus. Then it
times `instkit extract` against the floor, a program that creates and
writes the same files in the same sizes of write with bytes that need no
decoding (write_floor, built beside instkit). Last, it extracts one entry
of 256 MB and one of 1 MB and prints the peak memory of each.

The machine's load is printed first: other work on the machine shows in
wall time far more than in CPU time, so on a busy machine the CPU ratio is
the one to read.

    bench/payload_bench.py INSTKIT WRITE_FLOOR [--work DIR] [--rounds N] [--megabytes N]
"""
import argparse
import re
import zlib
import os
import shutil
import statistics
import subprocess
import sys
import time

CATEGORIES = [
    # (what, folders, accepts a file name, share of the corpus)
    ("executables", ["/usr/bin", "/usr/sbin", "/usr/libexec"], lambda n: True, 0.40),
    ("libraries", ["/usr/lib"], lambda n: ".so" in n or n.endswith(".a"), 0.40),
    ("html", ["/usr/share/doc", "/usr/share"], lambda n: n.endswith((".html", ".htm", ".css", ".js")), 0.10),
    ("images", ["/usr/share"], lambda n: n.endswith((".png", ".jpg", ".jpeg", ".gif", ".ico", ".bmp")), 0.10),
]


def plain_name(name):
    return 0 < len(name.encode()) <= 255 and not any(c in name for c in "\\/:")


def take_files(folders, accepts, budget, corpus, taken):
    """Copies into corpus the files of folders, walked in name order, that
    accepts(path, name) lets in, until budget bytes are taken; never a link,
    an empty file, a file over 8 MB or a name in taken (lower-case: the
    archive refuses names that differ only in case). Returns the copies."""
    got, files = 0, []
    for folder in folders:
        for root, dirs, names in os.walk(folder):
            dirs.sort()
            for name in sorted(names):
                path = os.path.join(root, name)
                if got >= budget or name.lower() in taken or not accepts(path, name):
                    continue
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                size = os.path.getsize(path)
                if size == 0 or size > 8e6:
                    continue
                target = os.path.join(corpus, name)
                shutil.copyfile(path, target)
                taken.add(name.lower())
                files.append(target)
                got += size
    return files


def fresh_folder(work, name):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def print_taken(what, files):
    print(f"  {what:<24} {len(files):>5} files {sum(os.path.getsize(f) for f in files) / 1e6:6.1f} MB")


def collect(work, megabytes):
    """Copies files into work/corpus until each category has its share;
    returns {category: [paths]}."""
    corpus = fresh_folder(work, "corpus")
    taken = set()
    kinds = {}
    for what, folders, accepts, share in CATEGORIES:
        kinds[what] = take_files(folders, lambda path, name: plain_name(name) and accepts(name),
                                 int(megabytes * share * 1e6), corpus, taken)
        print_taken(what, kinds[what])
    return kinds


BROAD = [("/usr/lib", 0.5), ("/usr/bin", 0.3), ("/usr/share/doc", 0.2)]
# Names instkit packs as they are on every system: no character Windows
# refuses, no dot or space at the end.
BROAD_NAME = re.compile(r"^[A-Za-z0-9_+-][A-Za-z0-9._+-]*[A-Za-z0-9_+-]$")


def in_broad_corpus(path, name):
    return zlib.crc32(path.encode()) % 7 == 0 and len(name) <= 100 and BROAD_NAME.match(name)


def collect_broad(work, megabytes):
    """Copies into work/broad the files of each folder whose path's CRC-32
    is 0 modulo 7, in name order, until the folder's share is met. Returns
    the paths."""
    corpus = fresh_folder(work, "broad")
    taken, files = set(), []
    for folder, share in BROAD:
        taken_here = take_files([folder], in_broad_corpus, int(megabytes * share * 1e6), corpus, taken)
        print_taken("broad " + folder, taken_here)
        files += taken_here
    return files


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def measured(command, accepted=(0,)):
    """CPU seconds (user + system) and wall seconds of one run of command,
    from the kernel's accounting of that child."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode not in accepted:
        sys.exit(f"{command[0]} failed with exit code {child.returncode}")
    return usage.ru_utime + usage.ru_stime, wall


def peak_kilobytes(command):
    """Peak resident kilobytes of one run of command, as /usr/bin/time sees
    it (a child of this script would start with this script's pages)."""
    report = os.path.join(WORK, "time.out")
    run(["/usr/bin/time", "-o", report, "-f", "%M"] + command, stdout=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1])


def make_big_file(path, files, size):
    """A file of the corpus's own bytes, repeated to the given size."""
    with open(path, "wb") as out:
        written = 0
        while written < size:
            for name in files:
                with open(name, "rb") as f:
                    data = f.read(size - written)
                out.write(data)
                written += len(data)
                if written >= size:
                    break


def print_load():
    cores = os.cpu_count() or 1
    one, five, fifteen = os.getloadavg()
    print(f"Machine: {cores} cores, load average {one:.2f} {five:.2f} {fifteen:.2f}")
    if one > 0.5 * cores:
        print(f"  WARNING: the machine is busy (load {one:.2f} on {cores} cores): wall times and their"
              " ratio are not to be trusted; read the CPU ratio.")


def pack(instkit, work, what, files):
    """The kind's instkit archive and its folder of .Z files."""
    archive = os.path.join(work, what + ".z")
    run([instkit, "pack", archive] + files, stdout=subprocess.DEVNULL)
    zdir = os.path.join(work, what + ".Z")
    shutil.rmtree(zdir, ignore_errors=True)
    os.makedirs(zdir)
    for f in files:
        with open(os.path.join(zdir, os.path.basename(f) + ".Z"), "wb") as out:
            subprocess.run(["compress", "-b13", "-c", f], stdout=out, check=False)
    return archive, zdir


# compress exits 2 when a file did not shrink; its output is still whole.
COMPRESS_DONE = (0, 2)


def paired(rounds, first, second):
    """Runs the two in turn, rounds times; returns the (CPU, wall) runs of
    each."""
    a, b = [], []
    for _ in range(rounds):
        a.append(first())
        b.append(second())
    return a, b


def cells(a_runs, b_runs, ratio):
    """The table cells of CPU and of wall time: the median (lowest-highest)
    of each side and the median of ratio(a, b), round by round: each round's
    two runs stand side by side, so a ratio per round cancels the machine's
    drift between rounds."""
    row = []
    for index in (0, 1):
        a = [r[index] for r in a_runs]
        b = [r[index] for r in b_runs]
        ratios = [ratio(x, y) for x, y in zip(a, b)]
        row.append(f"{spread(a):<22} {spread(b):<22} {statistics.median(ratios):>5.2f}"
                   f" ({min(ratios):.2f}-{max(ratios):.2f})")
    return row


def print_packing(instkit, work, rounds, kinds, packed, sizes):
    print(f"\nPacking, {rounds} rounds, instkit pack and compress -b13 in turn; median (lowest-highest);"
          " the ratio is instkit over compress, round by round:")
    print(f"  {'':<13} {'MB':>6}  {'instkit CPU s':<22} {'compress CPU s':<22} {'CPU ratio':<17}"
          f"  {'instkit wall s':<22} {'compress wall s':<22} {'wall ratio':<17}")
    scratch = os.path.join(work, "pack-timed.z")
    for what, files in kinds.items():
        if not files:
            continue
        ours, theirs = paired(rounds, lambda: measured([instkit, "pack", scratch] + files),
                              lambda: measured(["compress", "-b13", "-c"] + files, COMPRESS_DONE))
        row = cells(ours, theirs, lambda x, y: x / y)
        print(f"  {what:<13} {sizes[what] / 1e6:6.1f}  {row[0]}  {row[1]}")
    os.remove(scratch)
    print("  target: CPU ratio at most 1.5 (aim: below 1)")

    print("\nSize, kind by kind (compress -b13: one .Z per file):")
    print(f"  {'':<13} {'input':>13} {'instkit':>13} {'.Z files':>13}  {'archive / .Z':>12}")
    for what, (archive, zdir) in packed.items():
        archive_size = os.path.getsize(archive)
        z_size = sum(os.path.getsize(os.path.join(zdir, n)) for n in os.listdir(zdir))
        print(f"  {what:<13} {sizes[what]:>13,} {archive_size:>13,} {z_size:>13,}  {archive_size / z_size:>12.3f}")
    print("  target: at most 0.88 (5% below the archives of the packer before, at 0.927)")


def print_extraction_floor(instkit, write_floor, work, rounds, kinds, packed, sizes):
    """instkit extract against write_floor on the same files, in turn."""
    print(f"\nExtraction against the floor, {rounds} rounds, instkit extract and the floor in turn (creating and"
          " writing the same files in chunks of 64,512 bytes, nothing decoded); median (lowest-highest); the ratio is"
          " instkit over the floor, round by round:")
    print(f"  {'':<13} {'MB':>6}  {'instkit CPU s':<22} {'floor CPU s':<22} {'CPU ratio':<17}"
          f"  {'instkit wall s':<22} {'floor wall s':<22} {'wall ratio':<17}")
    out = os.path.join(work, "out")
    listing = os.path.join(work, "floor.list")

    def fresh():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)

    def ours(archive):
        fresh()
        return measured([instkit, "extract", archive, out])

    def floor():
        fresh()
        return measured([write_floor, listing, out])

    for what, (archive, _) in packed.items():
        with open(listing, "w") as f:
            for name in kinds[what]:
                f.write(f"{os.path.getsize(name)}\t{os.path.basename(name)}\n")
        mine, reference = paired(rounds, lambda: ours(archive), floor)
        row = cells(mine, reference, lambda x, y: x / y)
        print(f"  {what:<13} {sizes[what] / 1e6:6.1f}  {row[0]}  {row[1]}")
    shutil.rmtree(out, ignore_errors=True)
    print("  target: wall ratio at most 1.3 (the decoding overlaps the writes)")


def spread(values, scale=1.0):
    return (f"{statistics.median(values) * scale:7.3f} ({min(values) * scale:.3f}-{max(values) * scale:.3f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("instkit")
    parser.add_argument("write_floor")
    parser.add_argument("--work", default="/dev/shm/payload-bench" if os.path.isdir("/dev/shm") else "/tmp/payload-bench",
                        help="work folder; a memory file system keeps disk speed out of the figures")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--megabytes", type=int, default=60)
    args = parser.parse_args()
    instkit = os.path.abspath(args.instkit)
    global WORK
    WORK = args.work
    if not shutil.which("compress"):
        sys.exit("ncompress is missing: apt-get install -y ncompress")
    os.makedirs(args.work, exist_ok=True)

    print_load()
    print("\nCorpus:")
    kinds = collect(args.work, args.megabytes)
    kinds["whole corpus"] = [f for files in list(kinds.values()) for f in files]
    kinds["broad corpus"] = collect_broad(args.work, args.megabytes)
    sizes = {what: sum(os.path.getsize(f) for f in files) for what, files in kinds.items()}
    packed = {what: pack(instkit, args.work, what, files) for what, files in kinds.items() if files}

    print_packing(instkit, args.work, args.rounds, kinds, packed, sizes)
    print(f"\nExtraction, {args.rounds} rounds, instkit and compress -d in turn; median (lowest-highest);"
          " the ratio is compress -d over instkit, round by round:")
    print(f"  {'':<13} {'MB':>6}  {'instkit CPU s':<22} {'compress -d CPU s':<22} {'CPU ratio':<17}"
          f"  {'instkit wall s':<22} {'compress -d wall s':<22} {'wall ratio':<17}")
    out = os.path.join(args.work, "out")

    def ours(archive):
        shutil.rmtree(out, ignore_errors=True)
        return measured([instkit, "extract", archive, out])

    def theirs(zdir):
        shutil.rmtree(out, ignore_errors=True)
        shutil.copytree(zdir, out)
        names = sorted(os.path.join(out, n) for n in os.listdir(out))
        return measured(["compress", "-d", "-f"] + names)

    for what, (archive, zdir) in packed.items():
        mine, reference = paired(args.rounds, lambda: ours(archive), lambda: theirs(zdir))
        row = cells(mine, reference, lambda x, y: y / x)
        print(f"  {what:<13} {sizes[what] / 1e6:6.1f}  {row[0]}  {row[1]}")
    shutil.rmtree(out, ignore_errors=True)
    print("  target: CPU ratio at least 4 on the whole corpus and the broad one; wall ratio within 10% of it")
    print_extraction_floor(instkit, os.path.abspath(args.write_floor), args.work, args.rounds, kinds, packed, sizes)
    print_load()

    print("\nPeak memory of extracting one entry:")
    peaks = {}
    for label, size in (("1 MB", 1 << 20), ("256 MB", 256 << 20)):
        big = os.path.join(args.work, "entry")
        make_big_file(big, kinds["whole corpus"], size)
        entry_archive = os.path.join(args.work, "entry.z")
        run([instkit, "pack", entry_archive, big])
        os.remove(big)
        peaks[label] = peak_kilobytes([instkit, "extract", entry_archive, out])
        shutil.rmtree(out, ignore_errors=True)
        os.remove(entry_archive)
        print(f"  {label:>6} entry: {peaks[label]:,} KB")
    difference = peaks["256 MB"] - peaks["1 MB"]
    print(f"  difference     {difference:,} KB  (target: under 1,024)")


if __name__ == "__main__":
    main()
