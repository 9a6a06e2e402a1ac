#!/usr/bin/env python3
"""Checks that no text the program shows or logs about this machine names a
place, service or tool this machine does not have.

Tarnwick runs on Linux here: its caches folder is not ~/Library/Caches, there
is no Finder to reveal a file in, no APFS volume, no Full Disk Access, no
Keychain item, no notarized installer and no /Applications folder; no file
manager has Put Back (they restore with Restore), there is no Dock, no System
Settings app, no launch agent (launch at login is an autostart entry) and no
Install menu in the window's header; and the storage remainder is mostly
readable data no area measures, not only unreadable data. The remote peers
are Macs, so what the program says about them may name macOS things; code
built only for macOS may too.

Every string literal under the source folder is read, outside comments and
outside `#ifdef Q_OS_MACOS` blocks (their `#else` part is read); literals
written next to each other ("use Put " "Back") are read as the one text the
compiler makes of them. A text that holds a word below, as a whole word,
fails the check, unless the file and word are listed in ALLOWED with the
reason.

Usage: check_local_texts.py <source folder>. Prints every offending literal
and exits 1 when there is one.
"""

import pathlib
import re
import sys

WORDS = [
    "Finder",
    "APFS",
    "Full Disk Access",
    "Library/Caches",
    "Keychain",
    "notarized",
    "/Applications",
    "macOS will",
    "by macOS",
    "Put Back",
    "header Install menu",
    "Dock",
    "System Settings",
    "System Preferences",
    "Option-click",
    "\u2318",
    r"\u2318",
    "agent file",
    "Other / unreadable data",
]

# (file under the source folder, word): why the literal is true where it is.
ALLOWED = {
    # The process names protected on a Mac peer, and the Mac set kept beside
    # this desktop's own.
    ("remote/remote_sampling.cpp", "Finder"): "names processes of a remote Mac",
    ("platform/protected_processes.cpp", "Finder"): "the Mac's protected set",
    ("remote/remote_sampling.cpp", "Dock"): "names processes of a remote Mac",
    ("platform/protected_processes.cpp", "Dock"): "the Mac's protected set",
    # How to turn on Remote Login on a peer, which is a Mac.
    ("remote/remote_sampling.cpp", "System Settings"): "a setup hint for a remote Mac",
    ("ui/workspaces/remote_macs_page.cpp", "System Settings"): "the checklist for each Mac",
}

LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
# Literals with only blanks and line breaks between them: one text.
ADJACENT = re.compile(r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')


def joined(run):
    """The text of adjacent literals as the compiler joins them."""
    return "".join(literal[1:-1] for literal in LITERAL.findall(run))


def holds(text, word):
    """Whether `word` stands in `text` as a whole word ("Dock", not "Docker")."""
    pattern = re.escape(word)
    if word[0].isalnum():
        pattern = r"(?<![\w])" + pattern
    if word[-1].isalnum():
        pattern += r"(?![\w])"
    return re.search(pattern, text) is not None


def without_comments(text):
    """The text with // and /* */ comments blanked, string literals kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"':
            m = LITERAL.match(text, i)
            end = m.end() if m else i + 1
            out.append(text[i:end])
            i = end
        elif c == "'" and i + 2 < n:
            # A character literal such as '"' must not open a string.
            end = text.find("'", i + 2 if text[i + 1] == "\\" else i + 1)
            end = i + 1 if end < 0 else end + 1
            out.append(text[i:end])
            i = end
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def without_mac_only_code(text):
    """Lines inside `#ifdef Q_OS_MACOS` (up to its #else or #endif) blanked."""
    lines = text.split("\n")
    stack = []  # per open #if: True while its lines are macOS-only
    kept = []
    for line in lines:
        directive = line.strip()
        if directive.startswith("#"):
            word = directive[1:].strip()
            if word.startswith("if"):
                mac = word.startswith("ifdef Q_OS_MACOS") or word.startswith(
                    "if defined(Q_OS_MACOS)")
                stack.append(mac)
            elif word.startswith("else") or word.startswith("elif"):
                if stack:
                    stack[-1] = False
            elif word.startswith("endif"):
                if stack:
                    stack.pop()
            kept.append("")
            continue
        kept.append("" if any(stack) else line)
    return "\n".join(kept)


def main():
    if len(sys.argv) != 2:
        print("usage: check_local_texts.py <source folder>")
        return 2
    root = pathlib.Path(sys.argv[1]).resolve()
    failures = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        name = path.relative_to(root).as_posix()
        text = without_mac_only_code(without_comments(path.read_text(errors="replace")))
        for run in ADJACENT.finditer(text):
            literal = joined(run.group(0))
            number = text.count("\n", 0, run.start()) + 1
            for word in WORDS:
                if holds(literal, word) and (name, word) not in ALLOWED:
                    failures.append(f"{name}:{number}: {word!r} in \"{literal}\"")
    for failure in failures:
        print(failure)
    if not failures:
        print("no shown text names a place or service this machine lacks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
