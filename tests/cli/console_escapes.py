#!/usr/bin/env python3
"""No byte a terminal acts on reaches standard output or error from a name
or a path: taxon names and an input file name holding every control byte
(C0, DEL, C1 as raw bytes and as UTF-8) and OSC and CSI sequences, through
every line that shows them: the text cladogram, the name warnings, "Source
file:", the "Wrote" lines, and the error messages that name a taxon, an
option's value or an output file. Standard error is a pseudo-terminal, so
that the lines only a terminal gets are drawn.

    console_escapes.py KELVORAN
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pseudo_terminal import run_with_terminal_stderr  # noqa: E402

OSC = b"\x1b]0;title\x07"
CSI = b"\x1b[2J"
# Every control byte but NUL (which ends the reading of a file), C1 controls
# raw and as UTF-8.
CONTROLS = (bytes(range(0x01, 0x20)) + b"\x7f" + bytes(range(0x80, 0xa0))
            + b"".join(b"\xc2" + bytes([c]) for c in range(0x80, 0xa0)))


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def run(kelvoran, folder, arguments):
    return run_with_terminal_stderr([os.fsencode(kelvoran)] + arguments, folder)


# The progress line's own control characters: a carriage return before each
# state, the sequence that clears the rest of the row after it, and the
# erasing sequence after the last.
PROGRESS = re.compile(rb"\r(Searching trees: +\d+% |Resampling: \d+ of \d+ |[^\r\n]*: \d+ of \d+ rows, \d+ MB/s )(\x1b\[K)?")


def raw_controls(data):
    """The bytes of data a terminal would act on, other than line ends and
    the progress line's."""
    text = PROGRESS.sub(b"", data).replace(b"\r\x1b[K", b"").decode("utf-8", "surrogateescape")
    return [c for c in text if (c < " " and c != "\n") or "\x7f" <= c <= "\x9f" or "\udc80" <= c <= "\udc9f"]


def check_clean(what, out, err):
    for stream, data in (("standard output", out), ("standard error", err)):
        found = raw_controls(data)
        check(not found, "%s: %s holds %r:\n%r" % (what, stream, found[:8], data[-3000:]))


def names_matrix():
    """A NEXUS matrix of fourteen taxa: each quoted name holds a share of the
    controls, two are the same once PHYLIP replaces their controls, and one
    holds an OSC and a CSI."""
    share = (len(CONTROLS) + 9) // 10
    names = [b"t%d" % i + CONTROLS[i * share:(i + 1) * share] for i in range(10)]
    names += [b"dup\x01", b"dup\x02", b"x" + OSC + b"y" + CSI, b"plain"]
    rows = [("".join("1" if (t + 1) >> c & 1 else "0" for c in range(6))).encode() for t in range(len(names))]
    lines = [b"#NEXUS", b"begin data; dimensions ntax=%d nchar=6; format symbols=\"01\";" % len(names), b"matrix"]
    lines += [b"'" + name + b"' " + row for name, row in zip(names, rows)]
    return b"\n".join(lines + [b";", b"end;", b""])


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    # A file name holds anything but "/" and NUL.
    path = b"m" + CONTROLS + OSC + CSI + b".nex"
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(os.fsencode(folder), path), "wb") as matrix:
            matrix.write(names_matrix())
        code, out, err = run(kelvoran, folder, [path, b"-phy", b"-csv", b"-tree", b"-bootstrap=10", b"-svg"])
        check(code == 0, "exit %d: %r" % (code, err))
        check_clean("a run", out, err)
        # The lines that only a terminal gets were drawn: the cladogram and the files written.
        check(b"--- x\\x1b]0;title\\x07y\\x1b[2J\n" in err, "no cladogram on the terminal: %r" % err)
        check(err.count(b"Wrote ") >= 5 and b"Source file: m\\x01" in out, "no Wrote or Source file lines")
        check(b"have the same name in m\\x01" in err, "no warning of equal names: %r" % err)

        failures = [
            ("an outgroup not found", [path, b"-outgroup=no" + OSC + CONTROLS]),
            ("an unknown option", [path, b"-bogus" + OSC + CONTROLS]),
            ("an output folder that is a file", [path, b"-outdir=" + path]),
        ]
        for what, arguments in failures:
            code, out, err = run(kelvoran, folder, arguments)
            check(code != 0 and err, "%s: exit %d, %r" % (what, code, err))
            check_clean(what, out, err)

        # A taxon named twice in a NEXUS matrix is named in the error.
        nexus = b"#NEXUS\nbegin data; dimensions ntax=2 nchar=1; format symbols=\"01\";\nmatrix\n'a" + OSC \
            + b"\x9b2J' 0\n'a" + OSC + b"\x9b2J' 1\n;\nend;\n"
        with open(os.path.join(folder, "m.nex"), "wb") as matrix:
            matrix.write(nexus)
        code, out, err = run(kelvoran, folder, [b"m.nex"])
        check(code != 0 and b"twice" in err, "a taxon named twice: exit %d, %r" % (code, err))
        check_clean("a taxon named twice", out, err)
    print("no control character of a name or path reaches the terminal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
