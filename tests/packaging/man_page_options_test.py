#!/usr/bin/env python3
"""The manual page and the program's usage text name the same options.

Usage: man_page_options_test.py PROGRAM PAGE

PAGE is the roff the manual page is built into. Every long option that
`PROGRAM --help` prints must have an entry of its own in the page's OPTIONS
section, and every entry there must be an option the usage text prints, so
the two cannot drift apart as options come and go.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")


def usage_options(program):
    usage = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    return set(OPTION.findall(usage))


def page_entries(page):
    """The options named by the terms of the OPTIONS section's entries."""
    lines = open(page, encoding="utf-8").read().splitlines()
    try:
        start = lines.index(".SH OPTIONS")
    except ValueError:
        sys.exit(f"{page}: no OPTIONS section")
    section = []
    for line in lines[start + 1:]:
        if line.startswith(".SH "):
            break
        section.append(line)
    entries = set()
    # An entry is a term line followed by its indented body.
    for term, following in zip(section, section[1:]):
        if following.startswith(".RS"):
            plain = re.sub(r"\\f[BIRP]", "", term).replace("\\-", "-")
            entries.update(OPTION.findall(plain))
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, page = sys.argv[1:]
    usage = usage_options(program)
    entries = page_entries(page)
    if not usage:
        sys.exit(f"{program} --help names no option")
    status = 0
    for option in sorted(usage - entries):
        print(f"{option}: in {program} --help but has no entry in the manual page's OPTIONS")
        status = 1
    for option in sorted(entries - usage):
        print(f"{option}: has an entry in the manual page's OPTIONS but not in {program} --help")
        status = 1
    if status == 0:
        print(f"{len(usage)} options, each in both: {' '.join(sorted(usage))}")
    return status


if __name__ == "__main__":
    sys.exit(main())
