#!/usr/bin/env python3
"""The progress line on a terminal: each drawing cut to the terminal's width
and the rest of the row cleared (a longer line would wrap and leave rows
behind, a shorter one the end of the one before); none on a terminal that
cannot move its cursor (TERM=dumb).

    progress_line.py KELVORAN
"""
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pseudo_terminal import run_with_terminal_stderr  # noqa: E402

# "\r", the text, "\x1b[K": one drawing of the line (an empty text erases it).
DRAWING = re.compile(rb"\r([^\r\n\x1b]*)\x1b\[K")


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def drawings(kelvoran, folder, columns, term):
    env = dict(os.environ, TERM=term)
    arguments = [kelvoran, "m.txt", "-tree", "-replicates=3", "-bootstrap=5"]
    code, _, err = run_with_terminal_stderr(arguments, folder, columns=columns, env=env)
    check(code == 0, f"{columns} columns, TERM={term}: exit {code}: {err!r}")
    return err, [text for text in DRAWING.findall(err) if text]


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    rng = random.Random(3)
    with tempfile.TemporaryDirectory() as folder:
        # 30 taxa: a heuristic search and resampling, each with its line.
        with open(os.path.join(folder, "m.txt"), "w") as matrix:
            for t in range(30):
                matrix.write("t%d," % t + ",".join(rng.choice("01") for _ in range(40)) + "\n")
        _, wide = drawings(kelvoran, folder, 200, "xterm")
        check(any(text.startswith(b"Searching trees: ") for text in wide), f"wide terminal: {wide!r}")
        check(any(text.startswith(b"Resampling") for text in wide), f"wide terminal: {wide!r}")
        _, narrow = drawings(kelvoran, folder, 12, "xterm")
        check(narrow and all(len(text) <= 11 for text in narrow), f"12 columns: {narrow!r}")
        check(b"Searching t" in narrow, f"12 columns: {narrow!r}")
        err, _ = drawings(kelvoran, folder, 80, "dumb")
        check(b"\r" not in err and b"\x1b" not in err, f"TERM=dumb: {err[:200]!r}")
    print("progress line: cut to the width, cleared, none on a dumb terminal")


if __name__ == "__main__":
    main()
