#!/usr/bin/env python3
"""Runs two kelvoran binaries on the same random command lines and matrices
and reports every difference in standard output, standard error, exit code
or the files written: the check that a change keeps the program's output
byte for byte.

    bench/compare_binaries.py OLD NEW [--cases N] [--seed S] [--extra OPTION ...]

--extra adds options only the new binary knows to some command lines of the
new run (for a change meant to alter only what they ask for, pass nothing).
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

INPUT_KINDS = ["", "-ib", "-iint", "-iom", "-ium", "-idna", "-ip"]
OUTPUT_KINDS = ["", "-ob", "-om", "-odna", "-op"]
FLAGS = ["-mus", "-fw", "-og", "-phy", "-nex", "-csv", "-tnt", "-bin", "-pool", "-m3"]
DNA = "ACGTURYSWKMBDHVN-?"
PROTEIN = "ACDEFGHIKLMNPQRSTVWY?-"


def random_cell(rng, kind):
    if kind in ("-idna",):
        return rng.choice(DNA)
    if kind == "-ip":
        return rng.choice(PROTEIN)
    if kind == "-iint":
        return rng.choice(["0", "1", "2", "12", "25", "?", "-1"])
    if kind in ("-iom", "-ium"):
        return rng.choice("0123?")
    return rng.choice("01?")


def random_matrix(rng, kind):
    taxa = rng.randint(0, 9)
    characters = rng.randint(1, 7)
    names = [rng.choice(["t", "Homo sapiens ", "a.b", "x-y", "Z"]) + str(t) for t in range(taxa)]
    cells = [[random_cell(rng, kind) for _ in range(characters)] for _ in range(taxa)]
    if rng.random() < 0.5:
        lines = [name + "," + ",".join(row) for name, row in zip(names, cells)]
        if taxa and rng.random() < 0.2:
            lines.append("Out," + names[rng.randrange(taxa)])
        return "m.txt", ("\r\n" if rng.random() < 0.2 else "\n").join(lines) + "\n", names
    datatype = {"-idna": "dna", "-ip": "protein"}.get(kind, "standard")
    symbols = '' if datatype != "standard" else ' symbols="0123"'
    if kind == "-iint":
        cells = [[c if len(c) == 1 and c.isdigit() else "?" for c in row] for row in cells]
    text = "#NEXUS\nbegin data;\ndimensions ntax=%d nchar=%d;\nformat datatype=%s%s missing=? gap=-;\nmatrix\n" % (
        taxa, characters, datatype, symbols)
    for name, row in zip(names, cells):
        text += "'%s' %s\n" % (name, "".join(c if c != "-1" else "?" for c in row))
    return "m.nex", text + ";\nend;\n", names


def random_command(rng, names):
    options = []
    for choices in (INPUT_KINDS, OUTPUT_KINDS):
        pick = rng.choice(choices)
        if pick:
            options.append(pick)
    options += [flag for flag in FLAGS if rng.random() < 0.2]
    if names and rng.random() < 0.1:
        options.append("-outgroup=" + rng.choice(names))
    rng.shuffle(options)
    return options


def run(binary, folder, input_name, text, options):
    os.makedirs(folder)
    with open(os.path.join(folder, input_name), "w", newline="") as source:
        source.write(text)
    done = subprocess.run([binary, input_name] + options, cwd=folder, capture_output=True, timeout=60)
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as written:
            files[name] = written.read()
    return done.returncode, done.stdout, done.stderr, files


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
            input_name, text, names = random_matrix(rng, kind)
            options = random_command(rng, names)
            if kind and kind not in options and rng.random() < 0.7:
                options.insert(0, kind)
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
