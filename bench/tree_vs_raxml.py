#!/usr/bin/env python3
"""The heuristic tree search side by side with RAxML's parsimony tree.

Generates a matrix of published size (55 taxa, characters evolved along a
random tree: about 440,000 statements, 73,000 of them distinct), then times
  - the whole kelvoran run with -tree (reading, search and writing), and
  - raxmlHPC -y -m BINCAT on the pooled binary statement matrix plus an
    all-zero root taxon, with the pooled counts as column weights (-a),
and scores RAxML's tree, rooted at that taxon, on the same statements.

    bench/tree_vs_raxml.py BUILD_FOLDER [--runs N] [--taxa N --characters N --rate R]

(--taxa 100 --characters 200: the matrix of the 100-taxon comparison.)

Prints one line per measure; exits 77 when raxmlHPC is missing.
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from newick_score import read_newick, read_pooled_statements, score_rooted  # noqa: E402


def timed(command, cwd):
    """(wall, CPU) seconds of one run; CPU is user + system of the child."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def best_of(runs, command, cwd):
    return min(timed(command, cwd) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=3)
    parser.add_argument("--taxa", type=int, default=55)
    parser.add_argument("--characters", type=int, default=115)
    parser.add_argument("--rate", type=float, default=0.035)
    args = parser.parse_args()
    raxml = shutil.which("raxmlHPC") or shutil.which("raxmlHPC-PTHREADS")
    if raxml is None:
        print("raxmlHPC not found (Debian package raxml): skipped")
        return 77
    build = os.path.abspath(args.build)
    kelvoran = os.path.join(build, "kelvoran")
    generator = os.path.join(build, "bench", "kelvoran_generate_matrix")

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([generator, "--taxa", str(args.taxa), "--characters", str(args.characters), "--states", "2",
                        "--tree", str(args.rate),
                        "--seed", str(args.seed), "-o", os.path.join(folder, "m.txt")], check=True)

        # The pooled statement matrix RAxML reads: PHYLIP and its counts.
        pooled = subprocess.run([kelvoran, "m.txt", "-pool"], cwd=folder, check=True, capture_output=True, text=True)
        statements = next(line for line in pooled.stdout.splitlines() if line.startswith("Output matrix dimensions"))
        distinct = next(line for line in pooled.stdout.splitlines() if line.startswith("Count of pooled"))
        with open(os.path.join(folder, "m.txt.phy")) as source:
            header = source.readline().split()
            rows = [line.split() for line in source if line.strip()]
        taxa, columns = int(header[0]), int(header[1])
        with open(os.path.join(folder, "raxml.phy"), "w") as phylip:
            phylip.write(f"{taxa + 1} {columns}\n")
            for name, cells in rows:
                phylip.write(f"{name} {cells}\n")
            phylip.write("kelvoran_root " + "0" * columns + "\n")
        with open(os.path.join(folder, "m.txt.weights")) as weights, open(os.path.join(folder, "raxml.w"), "w") as out:
            out.write(" ".join(str(int(float(w))) for w in weights.read().split()) + "\n")

        ours = best_of(args.runs, [kelvoran, "m.txt", "-tree"], folder)
        subprocess.run([kelvoran, "m.txt", "-tree"], cwd=folder, check=True, capture_output=True)

        def raxml_run():
            for stale in os.listdir(folder):
                if stale.startswith("RAxML_"):
                    os.remove(os.path.join(folder, stale))
            return timed([raxml, "-y", "-m", "BINCAT", "-s", "raxml.phy", "-a", "raxml.w", "-n", "run", "-p", "12345"],
                         folder)

        theirs = min(raxml_run() for _ in range(args.runs))

        statements_list = read_pooled_statements(os.path.join(folder, "m.txt.phy"), os.path.join(folder, "m.txt.weights"))
        names = [name for name, _ in rows]
        with open(os.path.join(folder, "RAxML_parsimonyTree.run")) as tree_file:
            raxml_tree = read_newick(tree_file.read())
        raxml_score = score_rooted(raxml_tree, "kelvoran_root", names, statements_list)
        with open(os.path.join(folder, "m.txt.tre")) as tree_file:
            our_tree = read_newick(tree_file.readline())
        our_score = score_rooted(our_tree, None, names, statements_list)
        total = sum(w for *_, w in statements_list)

    print(statements)
    print(distinct)
    print(f"kelvoran -tree (whole run): {ours[0]:.3f} s wall, {ours[1]:.3f} s CPU, score {our_score:g} of {total:g}")
    print(f"raxmlHPC -y -m BINCAT: {theirs[0]:.3f} s wall, {theirs[1]:.3f} s CPU, score {raxml_score:g} of {total:g}")
    print(f"CPU time ratio kelvoran / RAxML: {ours[1] / theirs[1]:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
