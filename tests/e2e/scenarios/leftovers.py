"""What earlier runs and other programs left must not steer a run: a
branding file that an earlier run with -x left in C:\\mw_tmp, and, with an
empty "Cache" value, the message files of the current drive. Nor what
others make of the temporary folder's name once the run removed it."""

import os
import threading
import time
import zlib

from harness.registry import scenario
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, PRODUCT_KEY, TEMP_FOLDER, lower
from scenarios.upgrade import BRANDING_FILE, CACHE, MESSAGE_FILES, PROMPT, exit_code, runs
from scenarios.upgrade_faults import old_installation, registration, trees

# Message files of other programs, where a search of the current drive
# (C:, the driver's) would find them.
OTHER_MESSAGE_FILES = {r"C:\outbox.msg": b"another program's message\r\n",
                       r"C:\elsewhere\queue.msg": b"another program's message\r\n"}


@scenario("winxp", "win98")
def leftovers_of_earlier_runs_are_not_taken(s):
    """A branded installer run with -x leaves its branding file in
    C:\\mw_tmp. An unbranded installer's unattended upgrade, with the
    installed branding file gone and "Cache" empty, then writes the server
    under the default name, installs no branding file and renames no
    message file anywhere. Then a fresh setup by the unbranded installer,
    after another -x run of the branded one, finds no branding file beside
    the setup program. The prefix has no links to the host, in case the
    drive is walked after all."""
    s.run((FORGET_PRODUCT + r"""
        run e2e_branded\Installer.exe -x
        delete-file "{branding}"
        reg-set {key} Cache sz
        run installer\Installer.exe /s
        dir "{install}"
        dir "{cache}"
        dir C:\
        dir C:\elsewhere
        reg-delete {key}
        run e2e_branded\Installer.exe -x
        reg-delete {key}
        run installer\Installer.exe
    """).format(branding=BRANDING_FILE, key=PRODUCT_KEY, install=INSTALL_FOLDER, cache=CACHE),
          planted=OTHER_MESSAGE_FILES)
    t, log = s.transcript, s.log
    s.check.equal("exit statuses", [0, 0, 0, 0], [exit_code(run) for run in runs(t)])
    installed, cache, root, elsewhere = ([lower(d["names"]) for d in t.events("dir")] + [[]] * 4)[:4]
    s.check.that("the server written under the default name", "mailwarden.exe" in installed,
                 "MailWarden.exe beside the branded MwPro.exe", installed)
    s.check.that("no branding file installed", "mw3ras.lib" not in installed, "no mw3ras.lib", installed)
    s.check.equal("message files of the installation", MESSAGE_FILES["before"], cache)
    s.check.equal("other programs' message files", (["outbox.msg"], ["queue.msg"]),
                  ([name for name in root if name.startswith("outbox")], elsewhere))
    found = [line.event for line in log.find("setup") if line.event.startswith("mw3ras.lib ")]
    s.check.equal("the branding file beside each setup program", ["mw3ras.lib present"] * 2 + ["mw3ras.lib absent"],
                  found)


def link_when_removed(host_folder, target, stop):
    """Waits for host_folder to appear and go again, then makes it at once
    a link to target, as another user makes a junction of a name that came
    free. A Unix symbolic link is one to Wine in the middle of a path."""
    seen = False
    while not stop.is_set():
        exists = os.path.lexists(host_folder)
        if seen and not exists:
            os.symlink(target, host_folder)
            return
        seen = seen or exists
        time.sleep(0.002)


@scenario("winxp")
def temporary_folder_made_again_after_its_removal_is_never_touched(s):
    """An interactive upgrade by a build whose product archive is damaged:
    it is not made, the temporary folder removed, and the server, never
    stopped, left running. As soon as C:\\mw_tmp is gone it comes back as
    a link to the installation, while the message that the upgrade was not
    made is up.
    Nothing of the installation is deleted through the link, its branding
    file included, which the run would otherwise have taken for its own
    carried one."""
    install = r"C:\MailWarden"
    branding = b"branding of the installation"
    stop = threading.Event()
    expected = {}

    def prepare(session):
        expected["old"] = old_installation(s, session.host_path(install))
        with open(os.path.join(session.host_path(install), "mw3ras.lib"), "wb") as installed:
            installed.write(branding)
        expected["old"]["mw3ras.lib"] = (len(branding), zlib.crc32(branding))
        threading.Thread(target=link_when_removed, args=(session.host_path(TEMP_FOLDER), session.host_path(install),
                                                          stop), daemon=True).start()

    try:
        s.run(registration(install, False, True) + r"""
            on-window "{prompt}" press 1
            on-window "is damaged" press 1
            on-window "The upgrade was not made" wait-file {temp}\mw3ras.lib press 1
            run e2e_damaged_product_archive\Installer.exe
            tree {install}
        """.format(prompt=PROMPT, temp=TEMP_FOLDER, install=install), prepare=prepare)
    finally:
        stop.set()
    t = s.transcript
    s.check.equal("exit status", [2], [exit_code(run) for run in runs(t)])
    waits = [record.get("found") for record in t.events("action") if record.get("action") == "wait-file"]
    s.check.equal("the link made while the message was up", [True], waits)
    s.check.equal("the installation afterwards", expected.get("old"), (trees(t) + [None])[0])
