"""Wine drives on file systems of their own: a small one, so that a full
disk is a real one (a tmpfs mounted beside the prefix for the scenario's
time), and drive C as a FAT volume, which keeps no access lists."""

import contextlib
import os
import stat
import struct
import subprocess


@contextlib.contextmanager
def tmpfs(session, mount_point, size, purpose):
    """Mounts a tmpfs of size (mount's notation) at mount_point for the
    scenario's time; yields mount_point, or None when this machine cannot
    mount one (the scenario is then skipped, with purpose and the system's
    reason)."""
    if os.path.ismount(mount_point):   # left by a run that was killed
        subprocess.run(["umount", mount_point], check=False)
    os.makedirs(mount_point, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0755" % size, "tmpfs", mount_point],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        os.rmdir(mount_point)
        session.skip("cannot mount a file system %s: %s" % (purpose, mounted.stderr.strip() or "mount failed"))
        yield None
        return
    try:
        yield mount_point
    finally:
        subprocess.run(["umount", mount_point], check=False)
        os.rmdir(mount_point)


@contextlib.contextmanager
def small_drive(session, size_bytes):
    """A tmpfs of size_bytes beside the prefix (see tmpfs); link_drive()
    makes it a drive of the prefix."""
    with tmpfs(session, session.prefix + ".drive", str(size_bytes), "for a full disk") as mount_point:
        yield mount_point


def link_drive(session, letter, mount_point):
    """Makes mount_point the prefix's drive letter (a link in dosdevices)."""
    link = os.path.join(session.prefix, "dosdevices", letter.lower() + ":")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(mount_point, link)


class FatDriveC:
    """Drive C of a prefix, as Wine reports a FAT volume. Wine's mount
    manager reads the file system of a drive's device (the link "c::" in
    dosdevices) once, as it starts; a volume query of a folder of the drive
    then finds that drive's volume by the Unix device number of the folder's
    file system. So drive C lies on a tmpfs of its own, its device link
    names a FAT boot sector while the mount manager starts, and then a
    device node of the tmpfs's number, which no device stands behind."""

    def __init__(self, session, mount_point, node):
        self.session = session
        self.mount_point = mount_point
        self.node = node
        self.device_link = os.path.join(session.prefix, "dosdevices", "c::")

    def lay_out(self):
        """Moves drive C of the fresh prefix onto the tmpfs and links its
        device to a FAT boot sector; before Wine starts."""
        drive_c = os.path.join(self.session.prefix, "drive_c")
        subprocess.run(["cp", "-a", drive_c + "/.", self.mount_point], check=True)
        subprocess.run(["rm", "-rf", drive_c], check=True)
        os.symlink(self.mount_point, drive_c)
        image = self.session.prefix + ".fat"
        with open(image, "wb") as boot:
            boot.write(fat16_boot_sector())
        os.symlink(image, self.device_link)

    def turn_device(self):
        """Once the mount manager has read the boot sector: the device link
        names the node, as the volume query looks it up."""
        turned = self.device_link + ".new"
        os.symlink(self.node, turned)
        os.replace(turned, self.device_link)


def fat16_boot_sector():
    """The first 8 KB of an empty FAT16 volume of 2 MB: 512-byte sectors, a
    sector a cluster, two tables, 512 root entries, serial 12345678."""
    sector = bytearray(8192)
    sector[0:11] = b"\xeb\x3c\x90MSWIN4.1"
    struct.pack_into("<HBHBHHBHHHII", sector, 0x0b, 512, 1, 1, 2, 512, 4096, 0xf8, 16, 32, 2, 0, 0)
    sector[0x24], sector[0x26] = 0x80, 0x29
    struct.pack_into("<I", sector, 0x27, 0x12345678)
    sector[0x2b:0x3e] = b"MW TEST    FAT16   "
    sector[510:512] = b"\x55\xaa"
    return bytes(sector)


@contextlib.contextmanager
def fat_drive_c(session):
    """Yields a FatDriveC for the session, or None when this machine cannot
    mount a tmpfs or make a device node (the scenario is then skipped, with
    the system's reason)."""
    node = session.prefix + ".drive_c-device"
    left_behind = (node, session.prefix + ".fat")
    with tmpfs(session, session.prefix + ".drive_c", "2g", "for drive C") as mount_point:
        if mount_point is None:
            yield None
            return
        try:
            remove_links_and_files(left_behind)   # by a run that was killed
            try:
                os.mknod(node, stat.S_IFBLK | 0o600, os.stat(mount_point).st_dev)
            except OSError as error:
                session.skip("cannot make a device node for drive C: %s" % error.strerror)
                yield None
                return
            yield FatDriveC(session, mount_point, node)
        finally:
            remove_links_and_files(left_behind)


def remove_links_and_files(paths):
    for path in paths:
        if os.path.lexists(path):
            os.remove(path)
