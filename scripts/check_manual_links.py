#!/usr/bin/env python3
"""Checks the built manual as a browser would follow it: every relative link and image of every
HTML page must name a file that exists inside the manual folder, and every anchor (#name) an
element with that id in the target page. The top page must be index.html and must hold the
section "GLOBAL ANALYSIS MANUAL", which the kernel's settings messages point to.

Usage: check_manual_links.py MANUAL_DIR
Prints each broken link; exit status 1 when any is broken.
"""

import html.parser
import pathlib
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.targets = []  # (attribute, value)
        self.ids = set()
        self.headings = []
        self._heading = None

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id" and value:
                self.ids.add(value)
            if name in ("href", "src") and value is not None:
                self.targets.append((tag, value))
        if tag in ("h1", "h2", "h3"):
            self._heading = []

    def handle_data(self, data):
        if self._heading is not None:
            self._heading.append(data)

    def handle_endtag(self, tag):
        if tag in ("h1", "h2", "h3") and self._heading is not None:
            self.headings.append("".join(self._heading).strip())
            self._heading = None


def parse(path):
    page = Page()
    page.feed(path.read_text(encoding="utf-8"))
    return page


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = pathlib.Path(sys.argv[1]).resolve()
    problems = []
    index = root / "index.html"
    if not index.is_file():
        problems.append(f"{index} does not exist")
    pages = {p.resolve(): parse(p) for p in sorted(root.rglob("*.html"))}
    if index.is_file() and "GLOBAL ANALYSIS MANUAL" not in pages[index.resolve()].headings:
        problems.append("index.html has no heading GLOBAL ANALYSIS MANUAL")
    checked = 0
    for path, page in pages.items():
        for tag, value in page.targets:
            parts = urllib.parse.urlsplit(value)
            if parts.scheme in ("http", "https", "mailto"):
                continue
            where = f"{path.relative_to(root)}: <{tag}> {value}"
            if parts.scheme or parts.netloc or value.startswith("/"):
                problems.append(f"{where}: not a relative link")
                continue
            checked += 1
            target = (path.parent / urllib.parse.unquote(parts.path)).resolve() if parts.path else path
            if root not in target.parents and target != root:
                problems.append(f"{where}: leaves the manual folder")
                continue
            if not target.is_file():
                problems.append(f"{where}: {target.relative_to(root)} does not exist")
                continue
            if parts.fragment:
                if target.suffix != ".html":
                    problems.append(f"{where}: anchor into a file that is not a page")
                elif parts.fragment not in pages[target].ids:
                    problems.append(f"{where}: no anchor #{parts.fragment} in {target.relative_to(root)}")
    for problem in problems:
        print(problem)
    print(f"{len(pages)} pages, {checked} relative links and images checked, {len(problems)} broken")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
