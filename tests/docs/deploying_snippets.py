"""deploying_snippets.py ROOT

Holds each fenced block of docs/deploying.md to what its info string says:
- tested-by=FILE: a command whose program and every switch appear in that
  test of the repository (which runs it);
- checked-against=ansible.windows: Ansible tasks whose modules and options
  are those that Debian's ansible package documents, of the types it
  documents, and that ansible-playbook --syntax-check accepts;
- not-tried-here: settings for a tool's own service, in a section that
  says so, whose return codes are the installer's.
A block without one of them fails. Run with the system's Python, which has
Debian's ansible and PyYAML."""

import importlib
import os
import re
import subprocess
import sys
import tempfile

import yaml

ROOT = sys.argv[1]
failures = []
TASK_KEYWORDS = {"name", "register", "when", "until", "retries", "delay"}


def fail(what, got):
    failures.append("%s\n    got: %r" % (what, got))


def table_statuses():
    with open(os.path.join(ROOT, "app", "ExitStatus.h")) as header:
        return {int(value) for value in re.findall(r"^\s*EXIT_\w+\s*=\s*(\d+)", header.read(), re.M)}


def blocks(text):
    """(info words, body, the section's text before the block) of each fenced block."""
    found = []
    section_start = 0
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("## "):
            section_start = i
        if lines[i].startswith("```"):
            info = lines[i][3:].split()
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            found.append((info, "\n".join(lines[i + 1:end]), "\n".join(lines[section_start:i])))
            i = end
        i += 1
    return found


def switches(command):
    return [word for word in command.split() if word.startswith(("/", "-"))]


def check_tested(body, test):
    path = os.path.join(ROOT, test)
    if not os.path.isfile(path):
        fail("a block names a test that does not exist", test)
        return
    with open(path) as source:
        tested = source.read()
    for command in body.splitlines():
        words = command.split()
        program = " ".join(words[:2]) if words[0] == "instkit" else words[0]
        missing = [word for word in [program] + switches(command) if word not in tested]
        if missing:
            fail("%s: '%s' has what %s never runs" % (test, command, test), missing)


def module_options(module):
    loaded = importlib.import_module("ansible_collections.%s.plugins.modules.%s" % tuple(module.rsplit(".", 1)))
    return yaml.safe_load(loaded.DOCUMENTATION)["options"]


def check_ansible(body, installer_switches):
    tasks = yaml.safe_load(body)
    for task in tasks:
        modules = [key for key in task if key.startswith("ansible.windows.")]
        if len(modules) != 1 or set(task) - set(modules) - TASK_KEYWORDS:
            fail("an Ansible task of one module and the task keywords", sorted(task))
            continue
        options = module_options(modules[0])
        for name, value in task[modules[0]].items():
            documented = options.get(name)
            if documented is None:
                fail("%s has no option %s" % (modules[0], name), sorted(options))
            elif documented.get("type") == "list" and documented.get("elements") == "int" and not (
                    isinstance(value, list) and all(isinstance(item, int) for item in value)):
                fail("%s's %s is a list of numbers" % (modules[0], name), value)
        arguments = task[modules[0]].get("arguments")
        if arguments is not None and not set(switches(arguments)) <= installer_switches:
            fail("the installer's arguments in Ansible are those the tests run", arguments)
        codes = task[modules[0]].get("expected_return_code")
        if codes is not None and not set(codes) <= table_statuses():
            fail("expected_return_code holds the installer's statuses", codes)
    with tempfile.TemporaryDirectory() as scratch:
        playbook = os.path.join(scratch, "deploy.yml")
        with open(playbook, "w") as play:
            yaml.safe_dump([{"hosts": "windows", "gather_facts": False, "tasks": tasks}], play)
        done = subprocess.run(["ansible-playbook", "--syntax-check", "-i", "windows,", playbook],
                              capture_output=True, text=True)
        if done.returncode != 0:
            fail("ansible-playbook --syntax-check", done.stdout + done.stderr)


def check_not_tried(body, section, info):
    if "not tried here" not in section.lower():
        fail("a block marked not-tried-here in a section that does not say so", section.splitlines()[0])
    codes = {int(code) for code in re.findall(r"\b(\d+) (?:Success|Retry|Failed|Failure|Fast Retry)\b", body)}
    if "yaml" in info:
        manifest = yaml.safe_load(body)
        codes |= {entry["InstallerReturnCode"] for entry in manifest.get("ExpectedReturnCodes", [])}
        codes |= set(manifest.get("InstallerSuccessCodes", []))
        given = manifest.get("InstallerSwitches", {})
        if given.get("Silent") != "/s" or not given.get("Log", "").startswith("/l "):
            fail("winget's switches are the tested /s and /l", given)
    if not codes or not codes <= table_statuses():
        fail("return codes of a tool are the installer's statuses", sorted(codes))


def main():
    with open(os.path.join(ROOT, "docs", "deploying.md")) as page:
        text = page.read()
    with open(os.path.join(ROOT, "tests", "e2e", "scenarios", "deployment.py")) as scenario:
        installer_switches = {word for line in scenario.read().splitlines() if "Installer.exe" in line
                              for word in switches(line)}
    found = blocks(text)
    for info, body, section in found:
        marks = dict(word.split("=", 1) if "=" in word else (word, "") for word in info[1:])
        if "tested-by" in marks:
            check_tested(body, marks["tested-by"])
        elif marks.get("checked-against") == "ansible.windows":
            check_ansible(body, installer_switches)
        elif "not-tried-here" in marks:
            check_not_tried(body, section, info)
        else:
            fail("a block that says neither how it is tested nor that it is not", info)
    with open(os.path.join(ROOT, "README.md")) as readme:
        if "(docs/deploying.md)" not in readme.read():
            fail("the README links docs/deploying.md", "no link")
    print("\n".join(failures) if failures else "docs/deploying.md: %d blocks hold" % len(found))
    return 1 if failures or not found else 0


sys.exit(main())
