#!/usr/bin/env python3
"""Builds the user manual: every Markdown page of the source folder becomes an HTML page of the
output folder (links between pages follow), and the images come along.

Usage: build_manual.py SOURCE_DIR OUTPUT_DIR [--version VERSION]

Images are taken from SOURCE_DIR/images (the tutorial's screenshots are taken from the program
by scripts/take_tutorial_screenshots.sh).
Needs Python-Markdown (Debian package python3-markdown).
"""

import argparse
import html
import pathlib
import re
import shutil
import sys

import markdown

EXTENSIONS = ["tables", "fenced_code", "toc", "attr_list", "sane_lists", "def_list"]

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} - talvor manual</title>
<link rel="stylesheet" href="manual.css">
</head>
<body>
<nav class="top"><a href="index.html">Contents</a> | <a href="tutorial.html">Tutorial</a> |
<a href="messages.html">Messages</a> | <a href="troubleshooting.html">Troubleshooting</a></nav>
<main>
{body}
</main>
<footer>talvor {version}</footer>
</body>
</html>
"""

CSS = """body { font-family: sans-serif; line-height: 1.45; margin: 0 auto; max-width: 62em; padding: 0 1em; color: #222; }
nav.top { border-bottom: 1px solid #ccc; padding: 0.6em 0; }
footer { border-top: 1px solid #ccc; margin-top: 3em; padding: 0.6em 0; color: #666; font-size: 90%; }
pre, code { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; border: 1px solid #ddd; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.5em; vertical-align: top; text-align: left; }
th { background: #eee; }
img { max-width: 100%; border: 1px solid #ccc; }
h1, h2, h3 { color: #124; }
"""

MD_LINK = re.compile(r'(href=")([^":#]+)\.md(#[^"]*)?"')


def convert(source, version):
    text = source.read_text(encoding="utf-8")
    md = markdown.Markdown(extensions=EXTENSIONS, extension_configs={"toc": {"permalink": False}})
    body = md.convert(text)
    body = MD_LINK.sub(lambda m: f'{m.group(1)}{m.group(2)}.html{m.group(3) or ""}"', body)
    first = re.search(r"^#\s+(.+)$", text, re.M)
    title = html.escape(first.group(1).strip()) if first else source.stem
    return PAGE.format(title=title, body=body, version=html.escape(version))


def copy_images(source, output):
    images_out = output / "images"
    images_out.mkdir(parents=True, exist_ok=True)
    images = source / "images"
    for picture in images.glob("*") if images.is_dir() else []:
        if picture.suffix.lower() in (".png", ".jpg", ".jpeg", ".svg", ".gif"):
            shutil.copy2(picture, images_out / picture.name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--version", default="")
    args = parser.parse_args()
    args.output.mkdir(parents=True, exist_ok=True)
    for page in sorted(args.source.glob("*.md")):
        (args.output / (page.stem + ".html")).write_text(convert(page, args.version), encoding="utf-8")
    (args.output / "manual.css").write_text(CSS, encoding="utf-8")
    copy_images(args.source, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
