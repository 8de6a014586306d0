"""What earlier runs and other programs left must not steer a run: a
branding file that an earlier run with -x left in C:\\mw_tmp, and, with an
empty "Cache" value, the message files of the current drive."""

from harness.registry import scenario
from scenarios.setup import FORGET_PRODUCT, INSTALL_FOLDER, PRODUCT_KEY, lower
from scenarios.upgrade import BRANDING_FILE, CACHE, MESSAGE_FILES, exit_code, runs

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
