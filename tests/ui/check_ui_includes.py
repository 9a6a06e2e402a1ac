#!/usr/bin/env python3
"""Checks the floors of the UI house by what its files include.

- No src/ui/ folder includes anything from src/app/: the application builds
  the windows and hands them what they need of it (the store, the update
  check), so the windows never reach back into it.
- src/ui/kit/ is what every page shares: it includes no other src/ui/ folder.
- The pages (src/ui/workspaces/, src/ui/settings/) use the kit and the store.
  They include nothing of the Overview and nothing of the window shell but the
  headers it offers pages (PAGE_INTERFACE): the detail pane builds the pages
  through WorkspacePage and a page switches routes through the store.

Usage: check_ui_includes.py <source folder>. Prints every include that breaks
a rule and exits 1 when there is one.
"""

import pathlib
import re
import sys

# The shell's headers a page may include, as written in an include line.
PAGE_INTERFACE = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def resolve(source_root, including_file, name):
    """The included file relative to the source folder, or None outside it."""
    for base in (including_file.parent, source_root):
        candidate = (base / name).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(source_root).as_posix()
            except ValueError:
                return None
    # A header not written yet still names its folder.
    return name if "/" in name and not name.startswith(".") else None


def folder_of(path):
    """'ui/kit', 'ui/shell', 'app', ...: the part of src/ a path lives in."""
    parts = path.split("/")
    if parts[0] == "ui" and len(parts) > 2:
        return "ui/" + parts[1]
    return parts[0]


def broken_rule(folder, included):
    target = folder_of(included)
    if target == "app":
        return "no ui folder includes the application; what a window needs of it is handed in"
    if folder == "ui/kit":
        if target.startswith("ui/") and target != "ui/kit":
            return "the kit includes no other ui folder"
    if folder in ("ui/workspaces", "ui/settings"):
        if target == "ui/overview":
            return "a page includes nothing of the Overview"
        if target == "ui/shell" and included not in PAGE_INTERFACE:
            return "a page reaches the window only through the page interface"
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: check_ui_includes.py <source folder>", file=sys.stderr)
        return 2
    source_root = pathlib.Path(sys.argv[1]).resolve()
    if not (source_root / "ui" / "kit").is_dir():
        print(f"{source_root} holds no ui/kit folder", file=sys.stderr)
        return 2

    faults = []
    for path in sorted((source_root / "ui").rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(source_root).as_posix()
        folder = folder_of(relative)
        with open(path, encoding="utf-8") as text:
            for number, line in enumerate(text, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = resolve(source_root, path, match.group(1))
                if included is None:
                    continue
                rule = broken_rule(folder, included)
                if rule:
                    faults.append(f"src/{relative}:{number}: includes {included}: {rule}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the UI folder rules")
        return 1
    print("the UI folders include as their floors allow")
    return 0


if __name__ == "__main__":
    sys.exit(main())
