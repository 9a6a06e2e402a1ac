#!/usr/bin/env python3
"""Checks that the built program and its libraries hold none of the test doubles.

The doubles are the classes and structs declared at the top level of the
headers under the doubles folder. The symbols (nm -C) of the program and of
the libraries it is linked from must name none of them: no constructor, no
vtable, no list of a double's records.

Usage: check_program_has_no_doubles.py <doubles folder> <program or library>...
Prints every file and symbol that names a double and exits 1 when there is one.
"""

import pathlib
import re
import subprocess
import sys

DECLARATION = re.compile(r"^(?:class|struct)\s+(\w+)\s*(?:final\s*)?[:{]", re.MULTILINE)


def double_names(folder):
    names = set()
    for header in sorted(pathlib.Path(folder).rglob("*.h")):
        names.update(DECLARATION.findall(header.read_text(encoding="utf-8")))
    return names


def main():
    if len(sys.argv) < 3:
        print("usage: check_program_has_no_doubles.py <doubles folder> <program or library>...",
              file=sys.stderr)
        return 2
    folder, binaries = sys.argv[1], sys.argv[2:]
    names = double_names(folder)
    if not names:
        print(f"{folder} declares no double", file=sys.stderr)
        return 2
    named = re.compile(r"\b(" + "|".join(sorted(names)) + r")\b")
    hits = {}
    for binary in binaries:
        listing = subprocess.run(["nm", "-C", binary], capture_output=True, text=True)
        if listing.returncode != 0 or not listing.stdout:
            print(f"nm could not read {binary}: {listing.stderr.strip()}", file=sys.stderr)
            return 2
        for line in listing.stdout.splitlines():
            found = named.search(line)
            if found:
                hits.setdefault((binary, found.group(1)), line.split(" ", 2)[-1])
    for (binary, name), symbol in sorted(hits.items()):
        print(f"{binary} holds the double {name}: {symbol}")
    if hits:
        print(f"{len(hits)} double(s) built into what ships")
        return 1
    print(f"{len(binaries)} file(s) hold none of the {len(names)} doubles")
    return 0


if __name__ == "__main__":
    sys.exit(main())
