#!/usr/bin/env python3
"""Checks that the strict Qt settings of the common target reach every compilation and act.

A macro that is misspelt, unknown to this Qt, or lost on the way to a target would otherwise
pass unnoticed. Every translation unit of the project in compile_commands.json must have the
macros on its command line. Then one real command compiles a source with one offence per
macro, code that this Qt refuses only while the macro is defined: each offence must fail with
the macros and the whole source must compile without them.

Usage: check-strict-qt.py BUILD_DIR
"""
import json
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

OFFENCES = {
    # An implicit conversion of an 8-bit string to QString.
    "QT_NO_CAST_FROM_ASCII": 'QString text = "implicit";',
    # Appending a string expression to bytes converts it implicitly (the one conversion to
    # 8 bits that this Qt still guards with the macro).
    "QT_NO_CAST_TO_ASCII":
        "QByteArray bytes; bytes += QString() % QString();",
    # "+" of strings builds lazily instead of making a QString at once.
    "QT_USE_QSTRINGBUILDER":
        "static_assert(std::is_same_v<std::remove_cv_t<decltype(QString() + QString())>, QString>);",
    # The lower-case keywords "signals", "slots", "emit" and "foreach" are not defined.
    "QT_NO_KEYWORDS": "QList<int> list; foreach (int item, list) (void)item;",
}

HEADER = """#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringBuilder>
#include <type_traits>
"""


def compiler_command(entry, source):
    """The entry's command with its source replaced and no output written."""
    words = shlex.split(entry["command"])
    if pathlib.Path(words[0]).name == "ccache":
        words = words[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD", entry["file"]):
            kept.append(word)
    return kept + ["-fsyntax-only", str(source)]


def error_lines(command, directory, source):
    """The lines of the source with an error, or None when it compiles."""
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    if result.returncode == 0:
        return None
    # An error inside a Qt template names the offending line as where it was "required from".
    pattern = re.compile(re.escape(str(source)) + r":(\d+):\d+:\s+(?:error:|required from here)")
    return {int(match.group(1)) for match in pattern.finditer(result.stderr)} or {0}, result.stderr


def main(arguments):
    if len(arguments) != 1:
        print(__doc__.strip())
        return 2
    build = pathlib.Path(arguments[0]).resolve()
    root = pathlib.Path(__file__).resolve().parent.parent
    entries = [entry for entry in json.loads((build / "compile_commands.json").read_text())
               if any(pathlib.Path(entry["file"]).resolve().is_relative_to(root / folder)
                      for folder in ("src", "tests", "bench", "fuzz"))]
    if not entries:
        print(f"{build}: no compilation of the project's sources")
        return 1

    failed = False
    for entry in entries:
        words = shlex.split(entry["command"])
        missing = [macro for macro in OFFENCES if f"-D{macro}" not in words]
        if missing:
            print(f"{entry['file']}: compiled without {', '.join(missing)}")
            failed = True

    entry = next(e for e in entries if "/src/foundation/" in e["file"])
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "StrictQt.cpp"
        lines = HEADER.splitlines()
        offence_lines = {}
        for number, (macro, code) in enumerate(OFFENCES.items()):
            lines.append(f"void Offence{number}() {{ {code} }}")
            offence_lines[len(lines)] = macro
        source.write_text("\n".join(lines) + "\n")
        command = compiler_command(entry, source)

        without = [word for word in command if word not in {f"-D{macro}" for macro in OFFENCES}]
        result = error_lines(without, entry["directory"], source)
        if result is not None:
            print(f"the offences do not compile even without the macros, so they prove nothing:\n{result[1]}")
            return 1
        result = error_lines(command, entry["directory"], source)
        refused = result[0] if result else set()
        for line, macro in offence_lines.items():
            if line not in refused:
                print(f"{macro} does not act: this compiles with it: {OFFENCES[macro]}")
                failed = True
    if not failed:
        print(f"{len(OFFENCES)} strict Qt macros on all {len(entries)} compilations, each one acting")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
