#!/usr/bin/env python3
"""The tree files of a search read back by R's ape and by DendroPy, with the
matrix's own taxon names, and rescored from the written statement matrix.

    read_trees.py KELVORAN

Exits 77 (skipped) when neither reader is installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from newick_score import read_newick, read_statements, score_rooted  # noqa: E402

# Names a Newick reader would change if they were written unquoted (quoted in
# the NEXUS input, so "Pan_troglodytes" holds an underscore, not a blank).
NAMES = ["Homo sapiens", "Pan_troglodytes", "Gorilla", "O'Brien's ape", "Macaca (mulatta)", "Lemur:catta",
         "Tarsius", "Mus"]
MATRIX = [
    "1,1,1,1,0,0,1,0,1",
    "1,1,1,1,0,0,1,0,0",
    "1,1,1,0,0,1,1,0,1",
    "1,1,0,0,1,1,0,1,1",
    "1,0,0,0,1,1,0,1,0",
    "0,0,0,0,1,0,0,1,1",
    "0,0,0,0,0,0,0,1,0",
    "0,0,0,0,0,0,0,0,0",
]


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def biopython_labels(path):
    from Bio import Phylo
    return [sorted(leaf.name for leaf in tree.get_terminals()) for tree in Phylo.parse(path, "newick")]


def dendropy_labels(path):
    import dendropy
    labels = []
    # DendroPy's default: an unquoted "_" is a blank, as in the NEXUS input.
    for tree in dendropy.TreeList.get(path=path, schema="newick"):
        labels.append(sorted(leaf.taxon.label for leaf in tree.leaf_node_iter()))
    return labels


def ape_labels(path):
    script = ("library(ape); t <- read.tree('%s'); if (inherits(t, 'phylo')) t <- list(t); "
              "for (x in t) cat(paste(sort(x$tip.label), collapse='\\t'), '\\n', sep='')") % path
    out = subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout
    # ape keeps the quotes of a quoted label: the name is inside them.
    return [sorted(label[1:-1] if label.startswith("'") and label.endswith("'") else label
                   for label in line.split("\t")) for line in out.splitlines() if line]


def check_names(kelvoran, names, readers):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "m.nex"), "w") as nexus:
            nexus.write("#NEXUS\nbegin data;\ndimensions ntax=%d nchar=9;\nformat symbols=\"01\";\nmatrix\n"
                        % len(names))
            for name, row in zip(names, MATRIX):
                nexus.write("'%s' %s\n" % (name.replace("'", "''"), row.replace(",", "")))
            nexus.write(";\nend;\n")
        for method in ("exact", "heuristic"):
            run = subprocess.run([kelvoran, "m.nex", "-ib", "-phy", "-tree=" + method], cwd=folder,
                                 capture_output=True, text=True)
            check(run.returncode == 0, f"{method}: exit {run.returncode}: {run.stderr}")
            best = next(line for line in run.stdout.splitlines() if line.startswith("Best score: "))
            reported = float(best.split()[2])
            statements = read_statements(os.path.join(folder, "m.nex.phy"))
            with open(os.path.join(folder, "m.nex.tre")) as trees:
                lines = [line.rstrip("\r\n") for line in trees if line.strip()]
            check(lines, f"{method}: no tree written")
            # Our reader, like Biopython and ape, keeps an unquoted "_": the
            # blanks of a NEXUS name written unquoted come back as "_".
            kept_underscores = [name if any(c in "_()[]{}'\"`:=*/\\<>;,+-" for c in name)
                                else name.replace(" ", "_") for name in names]
            for line in lines:
                score = score_rooted(read_newick(line), None, kept_underscores, statements)
                check(abs(score - reported) < 1e-9, f"{method}: tree {line} scores {score}, reported {reported}")
            for reader, labels_of in readers:
                for suffix in (".tre", ".con.tre"):
                    for labels in labels_of(os.path.join(folder, "m.nex" + suffix)):
                        expected = sorted(names if reader == "DendroPy" else kept_underscores)
                        check(labels == expected, f"{reader} read {suffix} as {labels}")


def main():
    kelvoran = sys.argv[1]
    readers = []
    try:
        import dendropy  # noqa: F401
        readers.append(("DendroPy", dendropy_labels))
    except ImportError:
        pass
    try:
        import Bio.Phylo  # noqa: F401
        readers.append(("Biopython", biopython_labels))
    except ImportError:
        pass
    if shutil.which("Rscript") and subprocess.run(["Rscript", "-e", "library(ape)"], capture_output=True).returncode == 0:
        readers.append(("ape", ape_labels))
    if not readers:
        print("neither DendroPy nor R's ape is installed: skipped")
        return 77

    # ape and Biopython do not undo a quote written twice inside a quoted
    # label ('O''Brien'): a name with a quote is read back by DendroPy alone.
    quote = NAMES.index("O'Brien's ape")
    without_quote = NAMES[:quote] + ["Hylobates"] + NAMES[quote + 1:]
    for names in (without_quote, NAMES):
        chosen = [r for r in readers if names is without_quote or r[0] == "DendroPy"]
        if chosen:
            check_names(kelvoran, names, chosen)
    print("trees read back by " + ", ".join(reader for reader, _ in readers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
