#!/usr/bin/env python3
"""Runs two kelvoran binaries on the same random command lines and matrices
and reports every difference in standard output, standard error, exit code
or the files written: the check that a change keeps the program's output
byte for byte.

    bench/compare_binaries.py OLD NEW [--cases N] [--seed S] [--timeout SECONDS] [--only CASE]

The inputs (compare_inputs.py, compare_nexus.py, compare_tnt_phylip.py) are
semicolon text matrices; NEXUS files with SYMBOLS, MISSING, GAP, MATCHCHAR,
INTERLEAVE and RESPECTCASE, polymorphic (01) and uncertain {01} cells, and
sets, types and exclusions; TNT files (title, rows or & blocks, [01] cells,
lower-case states, mxram, nstates, ccode, proc/;); PHYLIP files (sequential
or interleaved, strict or relaxed names). One NEXUS, TNT or PHYLIP file in
ten is altered after it was written (a line dropped or repeated, the file
cut short, a stray symbol, a number off by one) so the error paths are
compared too.

The command lines (compare_commands.py) cover every option: input and output
kinds, the flags, character lists, -strict, -outgroup, -outdir, the tree
search (exact on small matrices, heuristic on 21 to 30 taxa with few
replicates), -bootstrap and -jackknife with 2 to 20 replicates, -svg,
-threads=1 or 2, and now and then an option misused.

A run killed by a signal or stopped at the time-out (--timeout, 60 s) is
reported like a difference, even when both binaries fail alike, and the
series goes on. At the end: each option (the part before "=") and each input
kind with the command lines that used it and how many of them completed
(OLD's run ended with 0), the features of the inputs, how OLD's runs ended
(and NEW's when they ended otherwise), the time taken and the slowest case.
The exit status is 1 when any case differed or was stopped. --only CASE runs
that case alone (the same matrix and command line as in the full series) and
prints its input, command line and output.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import Counter, defaultdict
from dataclasses import dataclass

from compare_commands import INPUT_KINDS, random_command
from compare_inputs import alter, random_taxa, text_file
from compare_nexus import nexus_file
from compare_tnt_phylip import phylip_file, tnt_file

KIND_ORDER = ["text", "NEXUS", "NEXUS with set cells", "TNT", "PHYLIP sequential", "PHYLIP interleaved"]
PARTS = ("exit code", "stdout", "stderr", "files")


def random_input(rng, kind, tree):
    """A matrix of the input kind in one of the four formats; one NEXUS, TNT
    or PHYLIP file in ten altered."""
    taxa = random_taxa(rng, tree)
    names = [rng.choice(["t", "Homo sapiens ", "a.b", "x-y", "Z"]) + str(t) for t in range(taxa)]
    characters = rng.randint(1, 7)
    roll = rng.random()
    writer = text_file if roll < 0.3 else nexus_file if roll < 0.6 else tnt_file if roll < 0.8 else phylip_file
    made = writer(rng, kind, names, characters)
    if writer is not text_file and rng.random() < 0.1:
        made.text, how = alter(rng, made.text)
        made.features.add("altered: " + how)
    return made


@dataclass
class Run:
    ending: object  # the exit code as the program gives it (-2, not 254), or how the run was stopped
    stdout: bytes
    stderr: bytes
    files: dict
    seconds: float

    def stopped(self):
        return isinstance(self.ending, str)

    def outcome(self):
        return self.ending, self.stdout, self.stderr, self.files


def ending_of(returncode):
    if returncode < 0:
        try:
            return "killed by " + signal.Signals(-returncode).name
        except ValueError:
            return "killed by signal %d" % -returncode
    return returncode - 256 if returncode > 127 else returncode


def files_in(folder):
    """Every file's bytes by its path, and every folder (None), so a folder
    made and left empty counts too."""
    files = {}
    for where, folders, names in os.walk(folder):
        files.update((os.path.relpath(os.path.join(where, name), folder) + "/", None) for name in folders)
        for name in names:
            path = os.path.join(where, name)
            with open(path, "rb") as written:
                files[os.path.relpath(path, folder)] = written.read()
    return dict(sorted(files.items()))


def run(binary, folder, made, options, timeout):
    os.makedirs(os.path.join(folder, "out", "deeper"))
    with open(os.path.join(folder, made.name), "w", newline="") as source:
        source.write(made.text)
    start = time.monotonic()
    try:
        done = subprocess.run([binary, made.name] + options, cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        ending, stdout, stderr = ending_of(done.returncode), done.stdout, done.stderr
    except subprocess.TimeoutExpired as late:
        ending, stdout, stderr = "timed out after %g s" % timeout, late.stdout or b"", late.stderr or b""
    return Run(ending, stdout, stderr, files_in(folder), time.monotonic() - start)


def describe_files(old, new):
    lines = []
    for name in sorted(set(old) | set(new)):
        if old.get(name) != new.get(name):
            lines.append("--- old %s: %r\n+++ new %s: %r" % (name, old.get(name), name, new.get(name)))
    return "\n".join(lines)


def report_problem(case, made, options, old, new, details):
    what = [part for part, a, b in zip(PARTS, old.outcome(), new.outcome()) if a != b]
    problems = [", ".join(what) + " differ"] if what else []
    problems += ["%s %s" % (side, done.ending) for side, done in (("old", old), ("new", new)) if done.stopped()]
    print(f"case {case}: {made.name} {' '.join(options)}: {'; '.join(problems) or 'the same'}")
    if not details:
        return
    print(made.text)
    if not problems:
        print(f"exit code {old.ending}; files {', '.join(old.files)}")
        print(f"--- stdout\n{old.stdout.decode(errors='replace')}--- stderr\n{old.stderr.decode(errors='replace')}---")
    for part, a, b in zip(PARTS, old.outcome(), new.outcome()):
        if a != b:
            print(describe_files(a, b) if part == "files" else f"--- old {part}: {a!r}\n+++ new {part}: {b!r}")
    for side, done in (("old", old), ("new", new)):
        if done.stopped():
            print(f"{side} {done.ending}; the end of its stderr: {done.stderr[-2000:]!r}")


def ending_label(ending):
    if ending == 0:
        return "exit 0 (completed)"
    return "exit %d" % ending if isinstance(ending, int) else ending


class Coverage:
    """What the command lines and inputs exercised (completed: OLD's run
    ended with 0), and how the runs ended."""

    def __init__(self):
        self.options, self.kinds = Counter(), Counter()
        self.options_completed, self.kinds_completed = Counter(), Counter()
        self.features = defaultdict(Counter)
        self.endings = {"OLD": Counter(), "NEW": Counter()}

    def add(self, made, options, old, new):
        completed = old.ending == 0
        for name in {option.split("=")[0] for option in options}:
            self.options[name] += 1
            self.options_completed[name] += completed
        self.kinds[made.kind] += 1
        self.kinds_completed[made.kind] += completed
        self.features[made.kind].update(made.features)
        self.endings["OLD"][ending_label(old.ending)] += 1
        self.endings["NEW"][ending_label(new.ending)] += 1

    def lines(self):
        yield "Options: command lines using each (of them completed):"
        for name in sorted(self.options, key=lambda name: name.lower()):
            yield "  %-20s %5d (%d)" % (name, self.options[name], self.options_completed[name])
        yield "Input kinds: cases (of them completed); features of the files:"
        for kind in KIND_ORDER:
            yield "  %-20s %5d (%d)" % (kind, self.kinds[kind], self.kinds_completed[kind])
            features = sorted(self.features[kind].items(), key=lambda item: (-item[1], item[0]))
            if features:
                yield "      " + ", ".join("%s %d" % item for item in features)
        for side, endings in self.endings.items():
            if side == "OLD" or endings != self.endings["OLD"]:
                ordered = sorted(endings.items(), key=ending_order)
                yield f"Runs of {side}: " + ", ".join("%s: %d" % item for item in ordered)


def ending_order(item):
    label = item[0]
    return (0, -int(label.split()[1])) if label.startswith("exit") else (1, label)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--cases", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=60, help="seconds a run may take (default 60)")
    parser.add_argument("--only", type=int, help="run only this case of the series and print its input and runs")
    return parser.parse_args()


def random_cases(seed, count):
    """The series of cases, all drawn from one random stream."""
    rng = random.Random(seed)
    for case in range(count):
        kind = rng.choice(INPUT_KINDS)
        tree = rng.random() < 0.25
        made = random_input(rng, kind, tree)
        yield case, made, random_command(rng, kind, made, tree)


def run_both(args, root, made, options):
    runs = []
    for side, binary in (("old", args.old), ("new", args.new)):
        folder = os.path.join(root, side)
        runs.append(run(binary, folder, made, options, args.timeout))
        shutil.rmtree(folder)
    return runs


class Findings:
    """The cases whose runs differ or were stopped, and the slowest case."""

    def __init__(self, show_all):
        self.show_all = show_all
        self.differences = self.stopped = 0
        self.slowest = (0.0, None)

    def add(self, case, made, options, old, new):
        self.slowest = max(self.slowest, (old.seconds + new.seconds, case), key=lambda pair: pair[0])
        differ = old.outcome() != new.outcome()
        stopped = old.stopped() or new.stopped()
        if differ or stopped or self.show_all:
            self.differences += differ
            self.stopped += stopped
            report_problem(case, made, options, old, new, self.differences + self.stopped <= 5 or self.show_all)


def main():
    args = arguments()
    coverage, findings = Coverage(), Findings(show_all=args.only is not None)
    start = time.monotonic()
    with tempfile.TemporaryDirectory() as root:
        for case, made, options in random_cases(args.seed, args.cases if args.only is None else args.only + 1):
            if args.only is None or case == args.only:
                old, new = run_both(args, root, made, options)
                coverage.add(made, options, old, new)
                findings.add(case, made, options, old, new)
    for line in coverage.lines():
        print(line)
    print(f"{sum(coverage.kinds.values())} command lines ({coverage.kinds_completed.total()} completed runs), "
          f"{findings.differences} with differences, {findings.stopped} with a run killed or timed out; "
          f"{time.monotonic() - start:.0f} s (slowest case {findings.slowest[1]}: {findings.slowest[0]:.1f} s "
          "for both runs)")
    return 1 if findings.differences or findings.stopped else 0


if __name__ == "__main__":
    sys.exit(main())
