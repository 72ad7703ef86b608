#!/usr/bin/env python3
"""Checks that every function the developer's map names still exists in the sources.

A function is named in the map as a code span ending in "()": `readAnswerFile()` or
`ResultsTab::displayres()`. An unqualified name must stand before "(" in some source file of the
programs (kernel/, console/, library/, desktop/); a qualified name Class::name must appear so, or
as "name(" in a file that defines the class.

Usage: check_developer_map.py ROOT [MAP.md]   exit status 1 when a name is missing
"""

import pathlib
import re
import sys

SOURCE_DIRS = ("kernel", "console", "library", "desktop")
NAMED = re.compile(r"`([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)\(\)`")


def sources(root):
    texts = {}
    for folder in SOURCE_DIRS:
        for path in (root / folder).rglob("*"):
            if path.suffix in (".cpp", ".h"):
                texts[path] = path.read_text(encoding="utf-8", errors="replace")
    return texts


def exists(name, texts):
    parts = name.split("::")
    function = re.escape(parts[-1])
    if len(parts) == 1:
        call = re.compile(r"\b" + function + r"\s*\(")
        return any(call.search(text) for text in texts.values())
    owner = re.escape(parts[-2])
    qualified = re.compile(r"\b" + owner + r"::" + function + r"\s*\(")
    if any(qualified.search(text) for text in texts.values()):
        return True
    defines = re.compile(r"\b(?:class|struct)\s+" + owner + r"\b[^;]*\{")
    member = re.compile(r"\b" + function + r"\s*\(")
    return any(defines.search(text) and member.search(text) for text in texts.values())


def main():
    root = pathlib.Path(sys.argv[1])
    page = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "docs" / "developer.md"
    names = sorted(set(NAMED.findall(page.read_text(encoding="utf-8"))))
    texts = sources(root)
    missing = [name for name in names if not exists(name, texts)]
    for name in missing:
        print(f"{page.name} names {name}(), which is not in the sources")
    print(f"{len(names) - len(missing)} of {len(names)} named functions found")
    return 1 if missing or not names else 0


if __name__ == "__main__":
    sys.exit(main())
