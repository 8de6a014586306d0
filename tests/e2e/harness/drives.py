"""A Wine drive on a small file system of its own, so that a full disk is a
real one: a tmpfs mounted beside the prefix for the scenario's time."""

import contextlib
import os
import subprocess


@contextlib.contextmanager
def small_drive(session, size_bytes):
    """Mounts a tmpfs of size_bytes; yields its mount point, or None when
    this machine cannot mount one (the scenario is then skipped, with the
    system's reason). link_drive() makes it a drive of the prefix."""
    mount_point = session.prefix + ".drive"
    if os.path.ismount(mount_point):   # left by a run that was killed
        subprocess.run(["umount", mount_point], check=False)
    os.makedirs(mount_point, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size_bytes, "tmpfs", mount_point],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        os.rmdir(mount_point)
        session.skip("cannot mount a small file system for a full disk: " + (mounted.stderr.strip() or "mount failed"))
        yield None
        return
    try:
        yield mount_point
    finally:
        subprocess.run(["umount", mount_point], check=False)
        os.rmdir(mount_point)


def link_drive(session, letter, mount_point):
    """Makes mount_point the prefix's drive letter (a link in dosdevices)."""
    link = os.path.join(session.prefix, "dosdevices", letter.lower() + ":")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(mount_point, link)
