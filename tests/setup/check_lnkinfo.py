#!/usr/bin/env python3
"""Reads a shortcut file with lnkinfo (Debian's liblnk-utils, a reader of the format that
shares nothing with Windows or Wine) and compares its fields with the scenario's
"# lnkinfo: FIELD: VALUE" lines.

usage: check_lnkinfo.py SCENARIO.ui SHORTCUT.lnk
"""
import shutil
import subprocess
import sys


def fields(text):
    found = {}
    for line in text.splitlines():
        if ":" in line and line.startswith("\t") and not line.startswith("\t\t"):
            name, _, value = line.strip().partition(":")
            found.setdefault(name.strip(), value[1:] if value.startswith(" ") else value)
    return found


def main(argv):
    scenario, shortcut = argv[1], argv[2]
    if shutil.which("lnkinfo") is None:
        sys.exit("check_lnkinfo.py: lnkinfo is not installed (Debian package liblnk-utils)")
    run = subprocess.run(["lnkinfo", shortcut], capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        sys.exit("check_lnkinfo.py: lnkinfo cannot read %s:\n%s%s" % (shortcut, run.stdout, run.stderr))
    got = fields(run.stdout)
    failed = 0
    with open(scenario, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("# lnkinfo:"):
                continue
            name, _, value = line[len("# lnkinfo:"):].strip().partition(":")
            name, value = name.strip(), value.strip()
            if got.get(name) is None or got[name].strip() != value:
                print("lnkinfo %s: %r, expected %r" % (name, got.get(name), value))
                failed += 1
    if failed:
        print(run.stdout)
        sys.exit(1)
    print("lnkinfo: the shortcut reads as expected")


if __name__ == "__main__":
    main(sys.argv)
