#!/usr/bin/env python3
"""Runs two kelvoran binaries on the same random command lines and matrices
and reports every difference in standard output, standard error, exit code
or the files written: the check that a change keeps the program's output
byte for byte.

    bench/compare_binaries.py OLD NEW [--cases N] [--seed S]

The command lines cover every option: input and output kinds, the flags,
character lists (-chars, -exclude, -ordered, -imixed), -strict, -outgroup,
-outdir and the tree search (exact on small matrices, heuristic on 21 to 30
taxa with few replicates), on text matrices and on NEXUS files with
character types, sets and exclusions.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

INPUT_KINDS = ["", "-ib", "-iint", "-iom", "-ium", "-idna", "-ip", "-imixed"]
OUTPUT_KINDS = ["", "-ob", "-om", "-odna", "-op"]
FLAGS = ["-mus", "-fw", "-og", "-phy", "-nex", "-csv", "-tnt", "-bin", "-pool", "-m3", "-strict"]
DNA = "ACGTURYSWKMBDHVN-?"
PROTEIN = "ACDEFGHIKLMNPQRSTVWY?-"


def random_cell(rng, kind):
    if kind in ("-idna",):
        return rng.choice(DNA)
    if kind == "-ip":
        return rng.choice(PROTEIN)
    if kind == "-iint":
        return rng.choice(["0", "1", "2", "12", "25", "?", "-1"])
    if kind in ("-iom", "-ium", "-imixed"):
        return rng.choice("0123?")
    return rng.choice("01?")


def random_list(rng, characters, names=()):
    """A character list as -chars, -exclude, -ordered and NEXUS sets write it."""
    items = []
    for _ in range(rng.randint(1, 3)):
        roll = rng.random()
        first = rng.randint(1, characters + (rng.random() < 0.1))
        if roll < 0.4:
            items.append(str(first))
        elif roll < 0.6:
            items.append("%d-%d" % (first, rng.randint(first, max(first, characters))))
        elif roll < 0.7:
            items.append("%d-.\\%d" % (first, rng.randint(1, 3)))
        elif roll < 0.8:
            items.append("%d-%d\\%d" % (first, rng.randint(first, max(first, characters)), rng.randint(1, 3)))
        elif roll < 0.85:
            items.append(".")
        elif roll < 0.9 and names:
            items.append(rng.choice(names))
        elif roll < 0.95:
            items.append(rng.choice(["0", "x", "3-1", "2\\0", "ALL"]))
        else:
            items.append(str(rng.randint(1, characters)))
    return items


def nexus_assumptions(rng, characters):
    """SETS, ASSUMPTIONS and PAUP blocks with sets, types and exclusions."""
    text = ""
    sets = []
    if rng.random() < 0.4:
        sets = ["skull", "Limbs"]
        text += "begin sets;\n" + "".join(
            "charset %s = %s;\n" % (name, " ".join(random_list(rng, characters))) for name in sets) + "end;\n"
    commands = []
    if rng.random() < 0.5:
        commands.append("typeset * default = ord: %s;" % " ".join(random_list(rng, characters, sets)))
    if rng.random() < 0.3:
        commands.append("ctype unord: %s;" % " ".join(random_list(rng, characters, sets)))
    if rng.random() < 0.2:
        commands.append("options deftype=%s;" % rng.choice(["ord", "unord"]))
    if rng.random() < 0.4:
        commands.append("exset * gone = %s;" % " ".join(random_list(rng, characters, sets)))
    if commands:
        text += "begin assumptions;\n" + "\n".join(commands) + "\nend;\n"
    if rng.random() < 0.15:
        text += "begin paup;\nexclude %s;\nend;\n" % " ".join(random_list(rng, characters))
    return text, sets


def random_taxa(rng, tree):
    if tree and rng.random() < 0.5:
        return rng.randint(21, 30)
    return rng.randint(0, 9) if rng.random() < 0.1 else rng.randint(3, 9)


def random_matrix(rng, kind, tree):
    taxa = random_taxa(rng, tree)
    characters = rng.randint(1, 7)
    names = [rng.choice(["t", "Homo sapiens ", "a.b", "x-y", "Z"]) + str(t) for t in range(taxa)]
    cells = [[random_cell(rng, kind) for _ in range(characters)] for _ in range(taxa)]
    if rng.random() < 0.5:
        lines = [name + "," + ",".join(row) for name, row in zip(names, cells)]
        if taxa and rng.random() < 0.2:
            lines.append("Out," + names[rng.randrange(taxa)])
        return "m.txt", ("\r\n" if rng.random() < 0.2 else "\n").join(lines) + "\n", names, characters, []
    datatype = {"-idna": "dna", "-ip": "protein"}.get(kind, "standard")
    symbols = '' if datatype != "standard" else ' symbols="0123"'
    if kind == "-iint":
        cells = [[c if len(c) == 1 and c.isdigit() else "?" for c in row] for row in cells]
    text = "#NEXUS\nbegin data;\ndimensions ntax=%d nchar=%d;\nformat datatype=%s%s missing=? gap=-;\nmatrix\n" % (
        taxa, characters, datatype, symbols)
    for name, row in zip(names, cells):
        text += "'%s' %s\n" % (name, "".join(c if c != "-1" else "?" for c in row))
    assumptions, sets = nexus_assumptions(rng, characters) if datatype == "standard" else ("", [])
    return "m.nex", text + ";\nend;\n" + assumptions, names, characters, sets


def tree_options(rng, taxa):
    how = rng.choice(["-tree", "-tree=heuristic", "-tree=exact"])
    if how == "-tree=exact" and 14 < taxa <= 24:
        how = "-tree=heuristic"  # an exact search of so many taxa takes too long
    if how == "-tree" and 14 < taxa <= 20:
        how = "-tree=heuristic"
    options = [how]
    if rng.random() < 0.6 or taxa > 14:
        options.append("-replicates=%d" % rng.randint(1, 4))
    if rng.random() < 0.3:
        options.append("-seed=%d" % rng.randint(0, 5))
    if rng.random() < 0.3:
        options.append("-maxtrees=%d" % rng.randint(1, 5))
    return options


FITTING_OUTPUT = {"-idna": ["-ob", "-odna"], "-ip": ["-ob", "-op"], "-ib": ["-ob"], "": ["-ob"]}


def random_kinds(rng, kind):
    """Mostly an input and output kind that go together, sometimes any pair."""
    if rng.random() < 0.2:
        return [pick for pick in (rng.choice(INPUT_KINDS), rng.choice(OUTPUT_KINDS)) if pick]
    given = kind if rng.random() < 0.7 else ""
    output = rng.choice(FITTING_OUTPUT.get(given, ["-ob", "-om"]) + [""])
    return [pick for pick in (given, output) if pick]


def random_command(rng, kind, names, characters, sets, tree):
    options = random_kinds(rng, kind)
    options += [flag for flag in FLAGS if rng.random() < 0.15]
    if names and rng.random() < 0.1:
        options.append("-outgroup=" + rng.choice(names))
    for option in ("-chars", "-exclude", "-ordered"):
        mixed = "-imixed" in options or not any(o in options for o in INPUT_KINDS if o)
        if rng.random() < (0.25 if option != "-ordered" or mixed else 0.02):
            options.append("%s=%s" % (option, rng.choice([",", " "]).join(random_list(rng, characters, sets))))
    if rng.random() < 0.1:
        options.append("-outdir=" + rng.choice(["out", "out/deeper", "missing/none", "."]))
    if tree:
        options += tree_options(rng, len(names))
    rng.shuffle(options)
    return options


def run(binary, folder, input_name, text, options):
    os.makedirs(folder)
    os.makedirs(os.path.join(folder, "out", "deeper"))
    with open(os.path.join(folder, input_name), "w", newline="") as source:
        source.write(text)
    done = subprocess.run([binary, input_name] + options, cwd=folder, capture_output=True, timeout=120)
    files = {}
    for where, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(where, name)
            with open(path, "rb") as written:
                files[os.path.relpath(path, folder)] = written.read()
    return done.returncode, done.stdout, done.stderr, dict(sorted(files.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--cases", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    differences = 0
    completed = 0
    with tempfile.TemporaryDirectory() as root:
        for case in range(args.cases):
            kind = rng.choice(INPUT_KINDS)
            tree = rng.random() < 0.25
            input_name, text, names, characters, sets = random_matrix(rng, kind, tree)
            options = random_command(rng, kind, names, characters, sets, tree)
            old = run(args.old, os.path.join(root, f"old{case}"), input_name, text, options)
            new = run(args.new, os.path.join(root, f"new{case}"), input_name, text, options)
            completed += old[0] == 0
            if old != new:
                differences += 1
                what = [label for label, a, b in zip(("exit code", "stdout", "stderr", "files"), old, new) if a != b]
                print(f"case {case}: {input_name} {' '.join(options)}: {', '.join(what)} differ")
                if differences <= 5:
                    print(text)
                    for label, a, b in zip(("exit code", "stdout", "stderr", "files"), old, new):
                        if a != b:
                            print(f"--- old {label}: {a!r}\n+++ new {label}: {b!r}")
    print(f"{args.cases} command lines ({completed} completed runs), {differences} with differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
