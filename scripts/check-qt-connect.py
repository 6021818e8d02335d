#!/usr/bin/env python3
"""Fails on a connection without a context object: connect(sender, signal, functor), and on
its sibling QTimer::singleShot(time, functor).

Such a connection outlives whatever the functor captures; when that is gone first, the next
signal calls into freed memory. Qt 6.7 can forbid it with QT_NO_CONTEXTLESS_CONNECT, the Qt of
Debian 12 (6.4) cannot, so this scan stands in: every connect with a functor names the object
whose life ends the connection. The old string form connect(sender, SIGNAL(...), SLOT(...))
connects to `this` and passes.

Usage: check-qt-connect.py PATH...            scan *.h and *.cpp below the paths
       check-qt-connect.py --expect-marked FILE  the scan must report exactly the lines of FILE
                                                 that carry the marker OFFENCE
"""
import pathlib
import re
import sys

# Not the socket call ::connect of the C library.
CONNECT = re.compile(r"(?<![\s(,;{}=!]::)(?<!^::)\bconnect\s*\(", re.M)
SINGLE_SHOT = re.compile(r"\bsingleShot\s*\(")
# Template arguments hold top-level commas (QOverload<int, bool>::of); they go before counting.
TEMPLATE_ARGUMENTS = re.compile(r"\b(\w+)\s*<[^<>;(){}]*>")


def blank_comments_and_strings(text):
    """The text with comments and literals replaced by blanks, lines kept where they were."""
    token = re.compile(
        r'//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
        re.S)
    return token.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose "(" is at open_paren, or None when unbalanced."""
    depth = 0
    start = open_paren + 1
    arguments = []
    for position in range(open_paren, len(text)):
        char = text[position]
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append(text[start:position])
                return [argument.strip() for argument in arguments]
        elif char == "," and depth == 1:
            arguments.append(text[start:position])
            start = position + 1
        elif char == ";" and depth <= 1:
            return None
    return None


def offences(path):
    text = blank_comments_and_strings(path.read_text(encoding="utf-8"))
    while True:
        stripped = TEMPLATE_ARGUMENTS.sub(lambda m: m.group(1) + " " * (len(m.group(0)) - len(m.group(1))), text)
        if stripped == text:
            break
        text = stripped
    found = []
    for match in CONNECT.finditer(text):
        arguments = call_arguments(text, match.end() - 1)
        if arguments is None or len(arguments) != 3 or not arguments[2]:
            continue
        if arguments[1].startswith("SIGNAL"):
            continue
        found.append(text.count("\n", 0, match.start()) + 1)
    for match in SINGLE_SHOT.finditer(text):
        arguments = call_arguments(text, match.end() - 1)
        if arguments is not None and len(arguments) == 2:
            found.append(text.count("\n", 0, match.start()) + 1)
    return sorted(found)


def sources(paths):
    for given in paths:
        path = pathlib.Path(given)
        if path.is_file():
            yield path
        else:
            yield from sorted(p for p in path.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--expect-marked":
        path = pathlib.Path(arguments[1])
        marked = [number for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1)
                  if "OFFENCE" in line]
        found = offences(path)
        if found != marked:
            print(f"{path}: reported lines {found}, marked lines {marked}")
            return 1
        print(f"{path}: the {len(marked)} marked offences and nothing else reported")
        return 0
    if not arguments:
        print(__doc__.strip())
        return 2
    failed = False
    for path in sources(arguments):
        for line in offences(path):
            print(f"{path}:{line}: a functor connected without a context object;"
                  " pass the receiver or `this` before it")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
