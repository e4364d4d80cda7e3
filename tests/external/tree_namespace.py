#!/usr/bin/env python3
"""The taxa of a NEXUS matrix, of our NEXUS statement file and of our tree
files are one set as DendroPy reads them: read into one taxon namespace, with
DendroPy's defaults (an unquoted "_" is a blank, case does not count), they
give exactly the matrix's taxa, for names with underscores, blanks, quotes
and punctuation, after an exact and a heuristic search.

    tree_namespace.py KELVORAN

Exits 77 (skipped) when DendroPy is not installed.
"""
import os
import subprocess
import sys
import tempfile

# Each taxon as the input file writes it: unquoted "_" is a blank, in a
# quoted name it is an underscore.
LABELS = [
    "S._alpinus",
    "Homo_sapiens",
    "'Pan paniscus'",
    "'Gorilla_gorilla'",
    "'O''Brien''s ape'",
    "'Macaca (mulatta)'",
    "'Lemur:catta, [x]'",
    "'Hylo-bates+1'",
    "'Tarsius_sp. 2'",
]
ROWS = [
    "111100101",
    "111100100",
    "111001101",
    "110011011",
    "100011010",
    "000010011",
    "000000010",
    "000000000",
    "000000001",
]


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def write_matrix(path, with_taxa_block):
    with open(path, "w") as nexus:
        nexus.write("#NEXUS\n")
        if with_taxa_block:
            nexus.write("begin taxa;\ndimensions ntax=%d;\ntaxlabels %s;\nend;\n" % (len(LABELS), " ".join(LABELS)))
        nexus.write("begin data;\ndimensions ntax=%d nchar=%d;\nformat symbols=\"01\";\nmatrix\n"
                    % (len(LABELS), len(ROWS[0])))
        for label, row in zip(LABELS, ROWS):
            nexus.write("%s %s\n" % (label, row))
        nexus.write(";\nend;\n")


def check_one_namespace(kelvoran, folder, method, with_taxa_block):
    import dendropy
    write_matrix(os.path.join(folder, "m.nex"), with_taxa_block)
    run = subprocess.run([kelvoran, "m.nex", "-ib", "-nex", "-tree=" + method], cwd=folder,
                         capture_output=True, text=True)
    what = "%s search%s" % (method, ", TAXA block" if with_taxa_block else "")
    check(run.returncode == 0, f"{what}: exit {run.returncode}: {run.stderr}")
    check(run.stderr == "", f"{what}: warnings {run.stderr!r}")
    namespace = dendropy.TaxonNamespace()
    source = dendropy.StandardCharacterMatrix.get(path=os.path.join(folder, "m.nex"), schema="nexus",
                                                  taxon_namespace=namespace)
    expected = sorted(taxon.label for taxon in source.taxon_namespace)
    check(len(expected) == len(LABELS), f"{what}: DendroPy read {expected} from the input")
    check("Gorilla_gorilla" in expected and "S. alpinus" in expected, f"{what}: input read as {expected}")
    dendropy.StandardCharacterMatrix.get(path=os.path.join(folder, "m.nex.nex"), schema="nexus",
                                         taxon_namespace=namespace)
    for suffix in (".tre", ".con.tre"):
        trees = dendropy.TreeList.get(path=os.path.join(folder, "m.nex" + suffix), schema="newick",
                                      taxon_namespace=namespace)
        check(len(trees) > 0, f"{what}: no tree in {suffix}")
        for tree in trees:
            leaves = sorted(leaf.taxon.label for leaf in tree.leaf_node_iter())
            check(leaves == expected, f"{what}: {suffix} holds {leaves}, the matrix {expected}")
    labels = sorted(taxon.label for taxon in namespace)
    check(labels == expected, f"{what}: one namespace holds {labels}, the matrix {expected}")


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    try:
        import dendropy  # noqa: F401
    except ImportError:
        print("DendroPy is not installed: skipped")
        return 77
    for method in ("exact", "heuristic"):
        for with_taxa_block in (False, True):
            with tempfile.TemporaryDirectory() as folder:
                check_one_namespace(kelvoran, folder, method, with_taxa_block)
    print("one taxon namespace for the matrix, its NEXUS statement file and its trees")
    return 0


if __name__ == "__main__":
    sys.exit(main())
