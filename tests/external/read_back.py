#!/usr/bin/python3
"""Converts a matrix whose taxon names hold blanks, brackets and quotes, then
reads the PHYLIP and NEXUS files back with the phylogenetics programs our users
feed them to, and checks that they see the same taxa and the same rows; the
same for pooled files (with their weights block) and for NEXUS files whose
rows hold symbols beyond their output kind's usual list.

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

def phylip_rows(path):
    with open(path, newline="") as f:
        lines = f.read().split("\r\n")
    taxa, _ = map(int, lines[0].split())
    return {line[:75].rstrip(" "): line[76:] for line in lines[1:1 + taxa]}


def dendropy_nexus_rows(path):
    matrix = dendropy.StandardCharacterMatrix.get(path=path, schema="nexus", preserve_underscores=True)
    return {t.label: matrix[t].symbols_as_string() for t in matrix.taxon_namespace}


with tempfile.TemporaryDirectory() as folder:
    # Pooled files: fewer columns, a weights block every reader must step over.
    # Every character comes twice, so every statement does.
    source = os.path.join(folder, "pooled.txt")
    with open(source, "w") as f:
        f.write("".join(line + "," + line.split(",", 1)[1] + "\n" for line in MATRIX.splitlines()))
    run = subprocess.run([kelvoran, source, "-phy", "-nex", "-pool", "-fw"], capture_output=True, text=True)
    check(run.returncode == 0, "pooled conversion failed: " + run.stderr)
    rows = phylip_rows(source + ".phy")
    check(dendropy_nexus_rows(source + ".nex") == rows, "dendropy reads the pooled NEXUS file differently")
    for kind in ("phy", "nex"):
        prefix = os.path.join(folder, "pooled_" + kind)
        result = subprocess.run([iqtree, "-s", source + "." + kind, "-m", "JC2", "-fast", "-nt", "1",
                                 "--prefix", prefix, "-redo", "-quiet"], capture_output=True, text=True)
        check(result.returncode == 0, "iqtree failed on the pooled %s file: %s" % (kind, result.stdout[-500:]))

    # Rows holding symbols outside the output kind's usual list: the file
    # declares them, so a reader takes every row as written.
    symbol_cases = [
        ("dna", "a;A;C;N;T\nb;A;C;N;G\nc;T;G;A;G\nd;T;G;A;T\ne;N;E;A;T\n", ["-idna", "-odna"]),
        ("multistate", "a;0;Z;K\nb;0;Z;K\nc;1;L;M\nd;1;L;P\n", ["-ium", "-om"]),
        ("protein", "a;X;A;B\nb;X;A;B\nc;C;D;E\nd;C;D;E\n", ["-ip", "-op"]),
        ("digits as DNA", "a;0;1;2\nb;0;1;2\nc;3;4;5\nd;3;4;5\n", ["-iint", "-odna"]),
    ]
    for name, text, options in symbol_cases:
        source = os.path.join(folder, name + ".txt")
        with open(source, "w") as f:
            f.write(text)
        run = subprocess.run([kelvoran, source, "-phy", "-nex", *options], capture_output=True, text=True)
        check(run.returncode == 0, "%s conversion failed: %s" % (name, run.stderr))
        try:
            seen = dendropy_nexus_rows(source + ".nex")
        except Exception as error:  # a reader that refuses the file
            check(False, "dendropy refuses the %s NEXUS file: %s" % (name, error))
            continue
        check(seen == phylip_rows(source + ".phy"), "dendropy reads the %s NEXUS file differently" % name)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
