#!/usr/bin/env python3
"""Taxon names holding every printable ASCII character, read back by DendroPy
from every tree file of a search with resampling (.tre, .con.tre,
.support.tre, .majority.tre) as the input gave them, and by our own Newick
reader of tests/support.

    tree_names.py KELVORAN

Exits 77 (skipped) when DendroPy is not installed.
"""
import os
import string
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from newick_score import read_newick  # noqa: E402

PRINTABLE = "".join(c for c in string.printable if " " <= c <= "~")
TREE_FILES = (".tre", ".con.tre", ".support.tre", ".majority.tre")


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def names_holding(characters):
    """Names that together hold every one of the characters: letters and
    digits in one name, every other character alone between two letters and
    before a number (no blank at an end, no two names alike), so that no
    other character of the name makes the writer quote it."""
    plain = "".join(c for c in characters if c.isalnum())
    return [plain] + ["a%sb%d" % (c, i) for i, c in enumerate(c for c in characters if not c.isalnum())]


def rows(count):
    """A matrix with some groups: taxon t's character c is bit c of t + 1."""
    return ["".join("1" if (t + 1) >> c & 1 else "0" for c in range(6)) for t in range(count)]


def text_matrix(names):
    return "".join("%s,%s\n" % (name, ",".join(row)) for name, row in zip(names, rows(len(names))))


def nexus_matrix(names):
    lines = ["#NEXUS", "begin data;", "dimensions ntax=%d nchar=6;" % len(names), "format symbols=\"01\";", "matrix"]
    lines += ["'%s' %s" % (name.replace("'", "''"), row) for name, row in zip(names, rows(len(names)))]
    return "\n".join(lines + [";", "end;", ""])


def leaf_labels(path):
    import dendropy
    # DendroPy's default reads an unquoted "_" as a blank, as NEXUS does.
    try:
        trees = dendropy.TreeList.get(path=path, schema="newick")
    except Exception as error:  # DendroPy's errors have no common base of their own
        check(False, "DendroPy refuses %s: %s" % (path, error))
    check(len(trees) > 0, "DendroPy read no tree from " + path)
    return [sorted(leaf.taxon.label for leaf in tree.leaf_node_iter()) for tree in trees]


def leaves(tree):
    return [tree] if isinstance(tree, str) else [leaf for child in tree for leaf in leaves(child)]


def check_run(kelvoran, file_name, text, names):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, file_name), "w") as matrix:
            matrix.write(text)
        run = subprocess.run([kelvoran, file_name, "-tree=heuristic", "-bootstrap=20"], cwd=folder,
                             capture_output=True, text=True)
        check(run.returncode == 0, "%s: exit %d: %s" % (file_name, run.returncode, run.stderr))
        for suffix in TREE_FILES:
            path = os.path.join(folder, file_name + suffix)
            for labels in leaf_labels(path):
                check(labels == sorted(names), "DendroPy read %s%s as %s" % (file_name, suffix, labels))
            # Our Python reader keeps an unquoted "_", which stands for the
            # blank of a NEXUS name.
            def blanks_as_underscores(labels):
                return sorted(label.replace(" ", "_") for label in labels)
            with open(path) as trees:
                for line in trees:
                    if line.strip() and suffix in (".tre", ".con.tre"):
                        got = blanks_as_underscores(leaves(read_newick(line)))
                        check(got == blanks_as_underscores(names),
                              "our reader read %s%s as %s" % (file_name, suffix, got))


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    try:
        import dendropy  # noqa: F401
    except ImportError:
        print("DendroPy is not installed: skipped")
        return 77
    # A text file's fields end at "," and ";"; a quoted NEXUS name holds them.
    check_run(kelvoran, "m.txt", text_matrix(names_holding(PRINTABLE.replace(",", "").replace(";", ""))),
              names_holding(PRINTABLE.replace(",", "").replace(";", "")))
    check_run(kelvoran, "m.nex", nexus_matrix(names_holding(PRINTABLE)), names_holding(PRINTABLE))
    print("DendroPy reads back names of every printable ASCII character")
    return 0


if __name__ == "__main__":
    sys.exit(main())
