#!/usr/bin/env python3
"""Lists every message text that the kernel and the desktop program show, and checks that the
manual's messages reference names each of them.

A message is a string literal that reaches the kernel's console interface (Console::line,
errorLine and the helpers that build console lines from a cause) or the desktop program's
dialogs interface (UserDialogs::message, askYesNo and askSaveChanges, and the message fields and returned texts
that the windows hand to it). Messages built from several pieces (fixed text with numbers or
names in between) give one entry per fixed piece; the reference must hold each piece.

Usage:
  extract_messages.py [--root DIR]                 print the messages, one per line, with origin
  extract_messages.py [--root DIR] --check PAGE.md print the messages missing from PAGE.md
                                                   (each must stand inside a `code span` or a
                                                   fenced block there); exit status 1 when any
                                                   is missing

How a literal is recognised (extend the lists below when code adds a new kind of helper):
- kernel/, library/, console/: the literal stands in a statement that names the console
  (console, console_, r.console) or calls one of KERNEL_HELPERS, and the statement writes no
  file (FILE_WRITING); a named constant (kSomething) used there counts with its literal;
- desktop/: the literal stands in a statement that calls message(, askYesNo( or
  askSaveChanges(, assigns a
  message field or adds to a list of messages, returns a record holding a text
  (return {Status::kX, "..."} or return Creation{0, "..."}), or returns a text of
  several words from a function (the checks that return the message to show).
A literal counts only when it holds at least three letters, so that separators such as " = "
and one-letter answers such as "t" are not demanded.
"""

import argparse
import pathlib
import re
import sys

KERNEL_DIRS = ("kernel", "library", "console")
DESKTOP_DIRS = ("desktop",)

# Helpers that receive the text of a console line (or its cause) as an argument.
KERNEL_HELPERS = (
    "stop", "refuse", "fatal", "inputError", "lineError", "fail", "fieldError", "readInt",
    "readReal", "faulty", "openFailed", "logAnswer", "answer", "ask", "askLogical", "askInteger",
    "askReal", "announce", "warn", "report",
)
# Statements that write result or trace files, not console lines.
FILE_WRITING = re.compile(
    r"\bput\s*\(|<<\s*'\\n'|<<\s*\"\\n\"|std::ofstream|\breport\s*<<|\btrace\s*<<|"
    r"scan\.confidence|scan\.covariance|DerivedFileName\s*\(|readSettings\s*\(|\bcontains\s*\(|"
    r"\bout\s*<<|\.open\s*\(|\bFileConsole\s+\w+\s*\(")

KERNEL_MARK = re.compile(
    r"\b(?:r\.)?console_?\b|\b(?:" + "|".join(KERNEL_HELPERS) + r")\s*\(|\b(?:announce|message)\s*\+?=[^=]")
DESKTOP_MARK = re.compile(
    r"\bmessage\s*\(|\baskYesNo\s*\(|\baskSaveChanges\s*\(|\bmessage\s*=[^=]|\.message\s*=[^=]|"
    r"return\s*\w*\s*\{[^;]*\"|\bmessages\.push_back\s*\(")
DESKTOP_RETURN_TEXT = re.compile(r"^\s*(?:if\s*\(.*\)\s*)?return\s+\"")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CONSTANT_DEF = re.compile(
    r"\b(k[A-Z]\w*)\s*(?:\[\s*\])?\s*(?:=|\{)\s*(?:QStringLiteral\s*\(\s*)?((?:\"(?:[^\"\\\n]|\\.)*\"\s*)+)")
IDENTIFIER = re.compile(r"\bk[A-Z]\w*\b")


def strip_comments(text):
    """Blanks out comments, keeping string and character literals and the line structure."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statements(text):
    """Splits code into statements: at ';' outside parentheses and braced initialisers, and at
    the braces of blocks, so that a lambda or an initialiser stays with its statement.
    A '{' opens a block after ')' or a keyword such as else; after return, '=' or ',' it opens
    an initialiser. Yields (first line number, statement text)."""
    depth, start, line, start_line = 0, 0, 1, 1
    braces = []  # True for a block, False for an initialiser
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        in_initialiser = depth > 0 or (braces and not braces[-1])
        if c == "\n":
            line += 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth = max(0, depth - 1)
        elif c == "{":
            before = text[start:i].rstrip()
            block = not in_initialiser and (
                before == "" or before[-1] in ");}" or re.search(r"\b(else|do|try|const|override|noexcept|"
                                                               r"namespace\s*\w*|mutable)$", before) is not None
                or re.search(r"\b(class|struct|enum|union)\b[^=]*$", before) is not None)
            braces.append(block)
            if block:
                yield start_line, text[start:i + 1]
                start, start_line = i + 1, line
        elif c == "}":
            block = braces.pop() if braces else True
            if block and depth == 0:
                yield start_line, text[start:i + 1]
                start, start_line = i + 1, line
        elif c == ";" and not in_initialiser:
            yield start_line, text[start:i + 1]
            start, start_line = i + 1, line
        i += 1
    if start < n:
        yield start_line, text[start:]


def unescape(body):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def joined_literals(statement):
    """The statement's string literals, adjacent ones ("a" "b") joined as the compiler does."""
    result = []
    last_end = None
    for m in LITERAL.finditer(statement):
        if last_end is not None and statement[last_end:m.start()].strip() == "":
            result[-1] += unescape(m.group(1))
        else:
            result.append(unescape(m.group(1)))
        last_end = m.end()
    return result


def is_message(text):
    return sum(ch.isalpha() for ch in text) >= 3


def constants(code):
    table = {}
    for m in CONSTANT_DEF.finditer(code):
        table[m.group(1)] = "".join(unescape(b) for b in LITERAL.findall(m.group(2)))
    return table


def extract_file(path, kernel):
    code = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    named = constants(code)
    found = []
    for line, statement in statements(code):
        if kernel:
            marked = KERNEL_MARK.search(statement) and not FILE_WRITING.search(statement)
        else:
            marked = DESKTOP_MARK.search(statement) or (
                DESKTOP_RETURN_TEXT.search(statement) and " " in (joined_literals(statement) or [""])[0])
        if not marked or statement.lstrip().startswith("#"):
            continue
        texts = joined_literals(statement)
        texts += [named[name] for name in IDENTIFIER.findall(statement) if name in named]
        for text in texts:
            if is_message(text):
                found.append((text, line))
    return found


def extract(root):
    messages = {}
    for dirs, kernel in ((KERNEL_DIRS, True), (DESKTOP_DIRS, False)):
        for d in dirs:
            for path in sorted((root / d).rglob("*")):
                if path.suffix not in (".cpp", ".h") or not path.is_file():
                    continue
                for text, line in extract_file(path, kernel):
                    key = normalise(text)
                    messages.setdefault(key, (text, f"{path.relative_to(root)}:{line}"))
    return messages


def normalise(text):
    return " ".join(text.split())


def code_spans(markdown_text):
    """The page's code: fenced blocks and inline `spans`, whitespace normalised. A message counts
    as explained only where it is quoted as code, so that a common word of the prose does not
    stand in for a short piece of a message."""
    fenced = re.compile(r"^```[^\n]*\n(.*?)^```", re.M | re.S)
    spans = [normalise(m.group(1)) for m in fenced.finditer(markdown_text)]
    prose = fenced.sub("", markdown_text)
    spans += [normalise(m.group(1)) for m in re.finditer(r"`([^`]+)`", prose)]
    return spans


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("--check", type=pathlib.Path, help="messages reference page (Markdown)")
    args = parser.parse_args()
    messages = extract(args.root)
    if args.check is None:
        for key, (text, origin) in sorted(messages.items(), key=lambda kv: kv[1][1]):
            print(f"{origin}\t{key}")
        return 0
    spans = code_spans(args.check.read_text(encoding="utf-8"))
    missing = [(origin, key) for key, (text, origin) in messages.items() if not any(key in span for span in spans)]
    for origin, key in sorted(missing):
        print(f"missing: {key!r}  ({origin})")
    print(f"{len(messages) - len(missing)} of {len(messages)} message texts found in {args.check}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
