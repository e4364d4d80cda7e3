#!/usr/bin/python3
"""Reads each PHYLIP input fixture with Biopython and checks that it sees the
taxa and cells of the fixture's NEXUS twin, written out below ("." is the
first taxon's state, as PHYLIP defines it; Biopython refuses dots, so it reads
a copy with "?" in their place, which then stands for the twin's cell there).
The program's tests check that our reader gives the same matrix for the
PHYLIP file and its twin; with this, a third reader agrees with both.

Exits 77 (skipped) when Biopython is not installed."""
import io
import os
import sys

SKIP = 77
try:
    from Bio import AlignIO
except ImportError:
    print("Biopython not installed; skipping")
    sys.exit(SKIP)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "phylip")
# Each fixture with the Biopython format that reads it, and its twin's rows.
CASES = {
    "strict": ("phylip", [("Homo sap", "ACGTA"), ("Pan trog", "ACGTT"), ("Gorilla g", "AC-TN")]),
    "relaxed": ("phylip-relaxed", [("Alpha_beta", "010101"), ("Gamma", "0110?1"), ("Delta_long_name", "1100-0"),
                                   ("Eps", "210011")]),
    "interleaved": ("phylip", [("seq_one", "ACGTACGTACGGTT"), ("seq_two", "ACGTTCGTAAGCTT"),
                               ("seq_three", "AGGTTCG-AACCAT")]),
    "protein": ("phylip-relaxed", [("p1", "MKVLAAGW"), ("p2", "MKVIAEGW"), ("p3", "MRV-X?GF")]),
}

failures = []
for name, (form, expected) in CASES.items():
    with open(os.path.join(FIXTURES, name + ".phy")) as phylip:
        header, body = phylip.read().split("\n", 1)
    alignment = AlignIO.read(io.StringIO(header + "\n" + body.replace(".", "?")), form)
    # Biopython's strict PHYLIP keeps the blanks of a 10-character name.
    rows = [(record.id.strip(), str(record.seq).upper()) for record in alignment]
    alike = len(rows) == len(expected) and all(
        taxon == twinTaxon and len(cells) == len(twinCells) and all(c == t or c == "?" for c, t in zip(cells, twinCells))
        for (taxon, cells), (twinTaxon, twinCells) in zip(rows, expected))
    if not alike:
        failures.append("%s: %r != %r" % (name, rows, expected))
for failure in failures:
    print(failure)
print("%d of %d fixtures read alike" % (len(CASES) - len(failures), len(CASES)))
sys.exit(1 if failures else 0)
