#!/usr/bin/python3
"""Converts a matrix whose taxon names hold blanks, brackets and quotes, then
reads the PHYLIP and NEXUS files back with the phylogenetics programs our users
feed them to, and checks that they see the same taxa and the same rows.

Exits 77 (skipped) when those programs are not installed."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
kelvoran = sys.argv[1]
iqtree = shutil.which("iqtree2") or shutil.which("iqtree")
try:
    import dendropy
except ImportError:
    dendropy = None
if iqtree is None or dendropy is None:
    print("iqtree or dendropy not installed; skipping")
    sys.exit(SKIP)

MATRIX = (
    "Homo sapiens,1,1,0,0,1\n"
    "Pan (troglodytes),1,1,0,1,1\n"
    "Gorilla [gorilla],0,1,1,1,0\n"
    "Pongo 'abelii',0,0,1,1,0\n"
    "Hylobates\tlar,0,0,0,1,1\n"
    "Macaca {mulatta}:x,1,0,0,0,1\n"
)
EXPECTED_NAMES = ["Homo_sapiens", "Pan__troglodytes_", "Gorilla__gorilla_", "Pongo__abelii_",
                  "Hylobates_lar", "Macaca__mulatta__x"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


with tempfile.TemporaryDirectory() as folder:
    source = os.path.join(folder, "apes.txt")
    with open(source, "w") as f:
        f.write(MATRIX)
    run = subprocess.run([kelvoran, source, "-phy", "-nex"], capture_output=True, text=True)
    check(run.returncode == 0, "conversion failed: " + run.stderr)

    # Our own rows, from the fixed layout of the PHYLIP file.
    with open(source + ".phy", newline="") as f:
        lines = f.read().split("\r\n")
    taxa, columns = map(int, lines[0].split())
    rows = {line[:75].rstrip(" "): line[76:] for line in lines[1:1 + taxa]}
    check(list(rows) == EXPECTED_NAMES, "names in the PHYLIP file: %r" % list(rows))

    nexus = dendropy.StandardCharacterMatrix.get(path=source + ".nex", schema="nexus",
                                                 preserve_underscores=True)
    seen = {t.label: nexus[t].symbols_as_string() for t in nexus.taxon_namespace}
    check(seen == rows, "dendropy NEXUS reads %r" % seen)

    phylip = dendropy.StandardCharacterMatrix.get(path=source + ".phy", schema="phylip", strict=False)
    seen = {t.label.replace(" ", "_"): phylip[t].symbols_as_string() for t in phylip.taxon_namespace}
    check(seen == rows, "dendropy PHYLIP reads %r" % seen)

    for kind in ("phy", "nex"):
        prefix = os.path.join(folder, "iq_" + kind)
        result = subprocess.run([iqtree, "-s", source + "." + kind, "-m", "JC2", "-fast", "-nt", "1",
                                 "--prefix", prefix, "-redo", "-quiet"], capture_output=True, text=True)
        check(result.returncode == 0, "iqtree failed on the %s file: %s" % (kind, result.stdout[-500:]))
        if result.returncode != 0:
            continue
        with open(prefix + ".log") as f:
            log = f.read()
        check("Alignment has %d sequences with %d columns" % (taxa, columns) in log,
              "iqtree saw another alignment in the %s file" % kind)
        with open(prefix + ".treefile") as f:
            tree = f.read()
        for name in EXPECTED_NAMES:
            check(name + ":" in tree, "iqtree tree from the %s file lacks %s" % (kind, name))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
