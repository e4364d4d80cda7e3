#!/usr/bin/env python3
"""The resampling's files read back by DendroPy and R's ape, with the support
labels as the readers' support values, and the picture rendered to PNG by
rsvg-convert.

    read_support.py KELVORAN

Exits 77 (skipped) when none of the readers is installed.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

NAMES = ["Homo sapiens", "Pan_troglodytes", "Gorilla", "O'Brien's ape", "Macaca (mulatta)", "Lemur:catta",
         "Tarsius", "Mus & <Rattus>"]
MATRIX = [
    "1,1,1,1,0,0,1,0,1,1",
    "1,1,1,1,0,0,1,0,0,1",
    "1,1,1,0,0,1,1,0,1,0",
    "1,1,0,0,1,1,0,1,1,0",
    "1,0,0,0,1,1,0,1,0,0",
    "0,0,0,0,1,0,0,1,1,0",
    "0,0,0,0,0,0,0,1,0,0",
    "0,0,0,0,0,0,0,0,0,0",
]


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def support_rows(folder, names):
    """Group (frozenset of names as read) -> rounded percent, from the CSV."""
    with open(os.path.join(folder, "m.txt.support.csv"), newline="") as table:
        rows = list(csv.DictReader(table))
    groups = {}
    for row in rows:
        taxa = frozenset(names[int(t) - 1] for t in row["taxa"].split())
        groups[taxa] = int(float(row["frequency"]) + 0.5 + 1e-9)
    return groups


def dendropy_groups(path):
    import dendropy
    tree = dendropy.Tree.get(path=path, schema="newick", preserve_underscores=True)
    found = {}
    for node in tree.internal_nodes():
        if node is tree.seed_node:
            continue
        taxa = frozenset(leaf.taxon.label for leaf in node.leaf_iter())
        found[taxa] = int(node.label)
    return found


def ape_groups(path):
    # Each internal node but the root: its support label and its tips.
    script = ("library(ape); t <- read.tree('%s'); n <- length(t$tip.label); "
              "for (i in 2:t$Nnode) { node <- n + i; tips <- extract.clade(t, node)$tip.label; "
              "cat(t$node.label[i], paste(tips, collapse='\\t'), sep='\\t'); cat('\\n') }") % path
    out = subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        fields = line.split("\t")
        tips = [label[1:-1].replace("''", "'") if label.startswith("'") else label for label in fields[1:]]
        found[frozenset(tips)] = int(fields[0])
    return found


def check_run(kelvoran, names, readers, render):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "m.txt"), "w") as matrix:
            for name, row in zip(names, MATRIX):
                matrix.write("%s,%s\n" % (name, row))
        run = subprocess.run([kelvoran, "m.txt", "-tree", "-bootstrap=200", "-svg"], cwd=folder,
                             capture_output=True, text=True)
        check(run.returncode == 0, run.stderr)
        expected = support_rows(folder, names)
        for reader, groups_of in readers:
            for name in ("m.txt.support.tre", "m.txt.majority.tre"):
                found = groups_of(os.path.join(folder, name))
                check(len(found) > 0, "%s read no group from %s" % (reader, name))
                for taxa, label in found.items():
                    # Groups under 5 % are not listed; their label is below 5 too.
                    check(expected.get(taxa, label if label < 5 else -1) == label,
                          "%s: %s labels %s with %d, the table says %s" % (reader, name, sorted(taxa), label,
                                                                           expected.get(taxa)))
                if name == "m.txt.majority.tre":
                    check(all(label > 50 for label in found.values()), "a majority group at or below 50 %")
        if render:
            png = os.path.join(folder, "m.png")
            subprocess.run([render, os.path.join(folder, "m.txt.svg"), "-o", png], check=True)
            with open(png, "rb") as picture:
                check(picture.read(8) == b"\x89PNG\r\n\x1a\n", "rsvg-convert wrote no PNG")


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    readers = []
    try:
        import dendropy  # noqa: F401
        readers.append(("DendroPy", dendropy_groups))
    except ImportError:
        pass
    if shutil.which("Rscript") and subprocess.run(["Rscript", "-e", "library(ape)"], capture_output=True).returncode == 0:
        readers.append(("ape", ape_groups))
    render = shutil.which("rsvg-convert")
    if not readers and not render:
        print("neither DendroPy, ape nor rsvg-convert is installed: skipped")
        return 77
    # ape does not undo a quote written twice inside a quoted label
    # ('O''Brien'): names with a quote are read back by DendroPy alone.
    quote = NAMES.index("O'Brien's ape")
    without_quote = NAMES[:quote] + ["Hylobates"] + NAMES[quote + 1:]
    check_run(kelvoran, without_quote, readers, render)
    check_run(kelvoran, NAMES, [r for r in readers if r[0] == "DendroPy"], render)
    for reader, _ in readers:
        print("%s reads the support labels" % reader)
    if render:
        print("rsvg-convert renders the picture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
