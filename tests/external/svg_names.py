#!/usr/bin/env python3
"""The picture of a tree whose names are no well-formed UTF-8 or hold
characters XML forbids, parsed by Python's XML parser (and xmllint and
rsvg-convert where installed): every name drawn, with U+FFFD in place of
what XML cannot hold.

    svg_names.py KELVORAN
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

R = "\ufffd"
# Name bytes as the matrix holds them -> the text the picture shows.
NAMES = [
    (b"overlong\xc0\x80", "overlong" + R + R),
    (b"surrogate\xed\xa0\x80", "surrogate" + R * 3),
    (b"nonchar1\xef\xbf\xbe", "nonchar1" + R),
    (b"nonchar2\xef\xbf\xbf", "nonchar2" + R),
    (b"beyond1\xf5\x80\x80\x80", "beyond1" + R * 4),
    (b"beyond2\xf4\x90\x80\x80", "beyond2" + R * 4),
    (b"cut\xe2\x82", "cut" + R),
    (b"control\x01\x1b\x7f", "control" + R * 3),
    (b"c1\xc2\x9b", "c1" + R),
    (b"\xc3\xa9t\xc3\xa9 \xf0\x9f\x90\xb8 & <x>", "\u00e9t\u00e9 \U0001f438 & <x>"),
]


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        rows = ["".join("1" if (t + 1) >> c & 1 else "0" for c in range(4)) for t in range(len(NAMES))]
        with open(os.path.join(folder, "m.txt"), "wb") as matrix:
            for (name, _), row in zip(NAMES, rows):
                matrix.write(name + b"," + ",".join(row).encode() + b"\n")
        run = subprocess.run([kelvoran, "m.txt", "-tree", "-svg"], cwd=folder, capture_output=True)
        check(run.returncode == 0, "exit %d: %r" % (run.returncode, run.stderr))
        svg = os.path.join(folder, "m.txt.svg")
        try:
            root = ElementTree.parse(svg).getroot()
        except ElementTree.ParseError as error:
            check(False, "the picture is no XML: %s" % error)
        texts = {element.text for element in root.iter("{http://www.w3.org/2000/svg}text")}
        for name, shown in NAMES:
            check(shown in texts, "%r is not drawn as %r: %r" % (name, shown, sorted(texts)))
        readers = ["Python's xml.etree"]
        if shutil.which("xmllint"):
            lint = subprocess.run(["xmllint", "--noout", svg], capture_output=True, text=True)
            check(lint.returncode == 0, "xmllint: " + lint.stderr)
            readers.append("xmllint")
        if shutil.which("rsvg-convert"):
            render = subprocess.run(["rsvg-convert", svg, "-o", os.path.join(folder, "m.png")], capture_output=True,
                                    text=True)
            check(render.returncode == 0, "rsvg-convert: " + render.stderr)
            readers.append("rsvg-convert")
    print("the picture is read by " + ", ".join(readers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
