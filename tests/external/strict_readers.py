#!/usr/bin/python3
"""Converts a table of matrices with -strict and reads every PHYLIP and NEXUS
file back with the strict readers they are written for: MrBayes (NEXUS, at
most 10 states), Biopython (strict PHYLIP and NEXUS), DendroPy (typed data:
the NEXUS DATATYPE must give the right kind of matrix) and PHYLIP's mix
(binary) and pars (multistate). Each reader must see the taxa of the .names
file, in order, and every cell as we wrote it.

What we wrote is checked against the default files of the same run too: the
strict rows are the default rows with states 10 and above written as letters.

Exits 77 (skipped) when none of these readers is installed; a reader that is
missing is left out and named."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
kelvoran = sys.argv[1]

try:
    import dendropy
except ImportError:
    dendropy = None
try:
    from Bio import AlignIO
except ImportError:
    AlignIO = None
mrbayes = shutil.which("mb")
PHYLIP_BIN = "/usr/lib/phylip/bin"
mix = shutil.which("mix") or (os.path.join(PHYLIP_BIN, "mix") if os.access(os.path.join(PHYLIP_BIN, "mix"), os.X_OK) else None)
pars = shutil.which("pars") or (os.path.join(PHYLIP_BIN, "pars") if os.access(os.path.join(PHYLIP_BIN, "pars"), os.X_OK) else None)

readers = {"dendropy": dendropy, "biopython": AlignIO, "mrbayes": mrbayes, "mix": mix, "pars": pars}
if not any(readers.values()):
    print("none of MrBayes, Biopython, DendroPy or PHYLIP is installed; skipping")
    sys.exit(SKIP)
for name, reader in readers.items():
    if reader is None:
        print("note: %s is not installed; its reads are skipped" % name)

OUR_STATES = "0123456789:<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
STRICT_STATES = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

APES = (
    "Homo sapiens,1,1,0,0,1\n"
    "Homo sapiens neanderthalensis,1,1,0,1,1\n"
    "Gorilla-gorilla,0,1,1,1,0\n"
    "Pongo+abelii,0,0,1,1,0\n"
    "Hylobates\tlar,0,0,0,1,1\n"
    "Macaca {mulatta}:x,1,0,0,0,1\n"
)

NEXUS_NAMES = (
    "#NEXUS\n"
    "begin data; dimensions ntax=5 nchar=4; format symbols=\"0123\";\n"
    "matrix\n"
    "'Rana temporaria (L. 1758)' 0123\n"
    "'Rana temporaria x-y' 0122\n"
    "Bufo_bufo 1230\n"
    "'Bufo+viridis' 1300\n"
    "'it''s' 2301\n"
    ";\nend;\n"
)

# name, input file, options, the kind DendroPy must make, whether MrBayes
# reads it (at most 10 states), the PHYLIP program that reads it.
CASES = [
    ("binary", APES, ["-ib", "-ob"], "StandardCharacterMatrix", True, "mix"),
    ("binary with outgroup row", APES + "Out,Macaca {mulatta}:x\n", ["-ib", "-og"], "StandardCharacterMatrix", True, "mix"),
    ("multistate to 9", "a,0,1,9\nb,0,1,9\nc,2,3,9\nd,2,3,8\ne,9,4,8\n", ["-iint", "-om"],
     "StandardCharacterMatrix", True, "pars"),
    ("multistate beyond 9", "a,0,10,12\nb,0,10,12\nc,11,3,9\nd,11,3,25\ne,9,4,25\n", ["-iint", "-om"],
     "StandardCharacterMatrix", False, "pars"),
    ("symbols beyond 9", "a;:;U;K\nb;:;U;K\nc;1;L;M\nd;1;L;P\n", ["-ium", "-om"], "StandardCharacterMatrix", False, "pars"),
    ("dna", "a;A;C;G;T\nb;A;C;G;G\nc;T;G;A;G\nd;T;G;A;T\ne;C;C;A;T\n", ["-idna", "-odna"],
     "DnaCharacterMatrix", True, "pars"),
    ("protein", "a;W;A;K\nb;W;A;K\nc;C;D;E\nd;C;D;E\ne;Y;D;K\n", ["-ip", "-op"], "ProteinCharacterMatrix", True, "pars"),
    ("pooled with weights", "".join(l + "," + l.split(",", 1)[1] + "\n" for l in APES.splitlines()),
     ["-ib", "-pool", "-fw"], "StandardCharacterMatrix", True, "mix"),
    ("nexus names", NEXUS_NAMES, ["-ium", "-om"], "StandardCharacterMatrix", True, "pars"),
]

failures = []
reads = {name: 0 for name in readers}


def check(condition, message):
    if not condition:
        failures.append(message)


def read_crlf(path):
    with open(path, newline="", encoding="ascii") as f:
        text = f.read()
    check(text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""), "%s: lines must end with CR LF" % path)
    return text.split("\r\n")[:-1]


def our_files(folder, case):
    """The strict files of one case and the matrix they hold, as name -> row,
    keyed by the names the NEXUS file writes."""
    name, text, options, _, _, _ = case
    source = os.path.join(folder, "m.txt")
    with open(source, "w") as f:
        f.write(text)
    plain = subprocess.run([kelvoran, source, "-phy", *options], capture_output=True, text=True)
    check(plain.returncode == 0, "%s: default run failed: %s" % (name, plain.stderr))
    with open(source + ".phy", newline="") as f:
        default_rows = [line[76:] for line in f.read().split("\r\n")[1:-1]]
    run = subprocess.run([kelvoran, source, "-phy", "-nex", "-strict", *options], capture_output=True, text=True)
    check(run.returncode == 0, "%s: strict run failed: %s" % (name, run.stderr))
    phylip = read_crlf(source + ".phy")
    taxa, columns = map(int, phylip[0].split())
    short = [line[:10] for line in phylip[1:]]
    rows = [line[11:] for line in phylip[1:]]
    check(len(rows) == taxa and all(len(r) == columns for r in rows), "%s: PHYLIP dimensions" % name)
    check(all(line[10] == " " and " " not in line[:10].rstrip(" ") for line in phylip[1:]),
          "%s: a PHYLIP name is not 10 characters and a blank" % name)
    check(len(set(short)) == len(short), "%s: short names repeat" % name)
    # Standard data takes letters for states 10 and above; DNA and protein
    # letters are the states themselves.
    if "-om" in options:
        default_rows = ["".join(c if c == "?" else STRICT_STATES[OUR_STATES.index(c)] for c in r) for r in default_rows]
    check(rows == default_rows, "%s: the strict rows are not the default rows (with letters for states)" % name)
    names_lines = read_crlf(source + ".names")
    pairs = [line.split("\t") for line in names_lines]
    check([p[0] for p in pairs] == [s.rstrip(" ") for s in short], "%s: .names does not list the PHYLIP names" % name)
    long_names = [p[1] for p in pairs]
    check(all(re.fullmatch(r"[A-Za-z0-9._]+", n) for n in long_names), "%s: a NEXUS name needs quotes: %r" % (name, long_names))
    return source, dict(zip(long_names, rows)), dict(zip([s.rstrip(" ") for s in short], rows))


def mrbayes_rows(folder, path):
    with open(os.path.join(folder, "batch.nex"), "w") as f:
        f.write("#NEXUS\nbegin mrbayes;\nset autoclose=yes nowarn=yes;\nexecute %s;\nshowmatrix;\nquit;\nend;\n"
                % os.path.basename(path))
    result = subprocess.run([mrbayes, "batch.nex"], cwd=folder, capture_output=True, text=True, timeout=120)
    if result.returncode != 0 or "Successfully read matrix" not in result.stdout:
        return None, result.stdout[-1500:]
    shown = result.stdout.split("Returning execution to calling file", 1)[1]
    rows = {}
    for line in shown.splitlines():
        match = re.fullmatch(r" {6}(\S+) +([0-9A-Za-z?\-]+)", line)
        if match:
            rows[match.group(1)] = rows.get(match.group(1), "") + match.group(2)
    return rows, ""


def phylip_program_rows(program, folder, path):
    work = tempfile.mkdtemp(dir=folder)
    shutil.copy(path, os.path.join(work, "infile"))
    # 1: print the data; ".": no dot-differencing; Y: run.
    result = subprocess.run([program], cwd=work, input="1\n.\nY\n", capture_output=True, text=True, timeout=120)
    outfile = os.path.join(work, "outfile")
    if not os.path.exists(outfile):
        return None, result.stdout[-1500:]
    with open(outfile) as f:
        lines = f.read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("----")) + 1
    rows = {}
    for line in lines[start:]:
        if line.strip() == "":
            if rows:
                break  # the data is followed by the tree's text
            continue
        rows[line[:10].rstrip(" ")] = rows.get(line[:10].rstrip(" "), "") + line[10:].replace(" ", "")
    return rows, ""


with tempfile.TemporaryDirectory() as root:
    for case in CASES:
        name, _, _, dendropy_kind, mrbayes_reads, phylip_program = case
        folder = os.path.join(root, re.sub(r"\W", "_", name))
        os.mkdir(folder)
        source, by_long_name, by_short_name = our_files(folder, case)
        if not os.path.exists(source + ".nex"):
            continue

        if dendropy is not None:
            data = dendropy.DataSet.get(path=source + ".nex", schema="nexus", preserve_underscores=True)
            matrix = data.char_matrices[0]
            reads["dendropy"] += 1
            check(type(matrix).__name__ == dendropy_kind,
                  "%s: DendroPy reads the NEXUS file as %s" % (name, type(matrix).__name__))
            seen = {t.label: matrix[t].symbols_as_string() for t in matrix.taxon_namespace}
            check(seen == by_long_name, "%s: DendroPy NEXUS reads %r" % (name, seen))
            kind = getattr(dendropy, dendropy_kind)
            extra = {}
            if dendropy_kind == "StandardCharacterMatrix":
                extra["default_state_alphabet"] = dendropy.new_standard_state_alphabet(STRICT_STATES)
            phylip = kind.get(path=source + ".phy", schema="phylip", strict=True, **extra)
            seen = {t.label: phylip[t].symbols_as_string() for t in phylip.taxon_namespace}
            check(seen == by_short_name, "%s: DendroPy strict PHYLIP reads %r" % (name, seen))

        if AlignIO is not None:
            for kind, expected in (("nexus", by_long_name), ("phylip", by_short_name)):
                try:
                    alignment = AlignIO.read(source + (".nex" if kind == "nexus" else ".phy"), kind)
                except Exception as error:  # a reader that refuses the file
                    check(False, "%s: Biopython refuses the %s file: %s" % (name, kind, error))
                    continue
                reads["biopython"] += 1
                seen = {record.id: str(record.seq) for record in alignment}
                check(seen == expected, "%s: Biopython %s reads %r" % (name, kind, seen))

        if mrbayes is not None and mrbayes_reads:
            reads["mrbayes"] += 1
            seen, log = mrbayes_rows(folder, source + ".nex")
            check(seen == by_long_name, "%s: MrBayes reads %r %s" % (name, seen, log))

        program = readers[phylip_program]
        if program is not None:
            reads[phylip_program] += 1
            seen, log = phylip_program_rows(program, folder, source + ".phy")
            check(seen == by_short_name, "%s: %s reads %r (expected %r) %s" % (name, phylip_program, seen,
                                                                             by_short_name, log))

print("files read: " + ", ".join("%s %d" % item for item in reads.items()))
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
