"""The README's table of exit statuses is the one of app/ExitStatus.h: the
same numbers, no more and no fewer."""

import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def main():
    with open(os.path.join(ROOT, "app", "ExitStatus.h")) as header:
        header_numbers = sorted(int(value) for value in re.findall(r"^\s*EXIT_\w+\s*=\s*(\d+)", header.read(), re.M))
    with open(os.path.join(ROOT, "README.md")) as readme:
        text = readme.read()
    table = text[text.index("| status | meaning |"):]
    table = table[:table.index("\n\n")]
    readme_numbers = sorted(int(number) for number in re.findall(r"^\| (\d+) \|", table, re.M))
    if header_numbers != readme_numbers or not header_numbers:
        print("exit statuses: app/ExitStatus.h has %s, the README's table %s" % (header_numbers, readme_numbers))
        return 1
    print("exit statuses: app/ExitStatus.h and the README's table agree: %s" % header_numbers)
    return 0


sys.exit(main())
