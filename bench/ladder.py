#!/usr/bin/env python3
"""Runs kelvoran over a ladder of generated matrices and compares each run with
the reference writer, which writes a file of the same shape and size with one
write per row from a ready buffer.

Per case: output bytes, wall time (median of the runs), peak resident memory,
MB/s (10^6 bytes per second of output) and the ratio of kelvoran's time per
output byte to the reference writer's, both measured in the same run.

Before a case runs, kelvoran_statement_count gives the shape of its statement
matrix, and a case whose output would exceed --max-output is refused: a wrong
guess about a statement matrix can fill the disk (a single half/half binary
character over 1000 taxa gives 62 GB).

With --literal, the PHYLIP cases are also converted the literal way
(kelvoran_literal_phylip: the test oracle's statement loops, the whole matrix
held in memory); its output must be byte for byte kelvoran's, and the table
gains its median time, its peak memory and kelvoran's speed-up over it.

Builds nothing: the build folder must hold kelvoran and the bench targets.
Inputs and outputs are deleted after each case.

usage: bench/ladder.py [BUILD_DIR] [--runs N] [--only NAME,...] [--skip-large]
                       [--memory] [--literal] [--max-output GB] [--work DIR]
                       [--markdown] [--json FILE]
"""

import argparse
import collections
import filecmp
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# name, generator arguments, kelvoran options, reference cell bytes, output
# suffix. Sizes are those of the statement matrix as written.
CASES = [
    ("binary 1 MB", "--taxa 20 --characters 100", "", 1, ".phy"),
    ("binary 10 MB", "--taxa 40 --characters 64", "", 1, ".phy"),
    ("binary 100 MB", "--taxa 100 --characters 16", "", 1, ".phy"),
    ("binary 1 GB", "--taxa 180 --characters 16", "", 1, ".phy"),
    ("binary 4 GB", "--taxa 180 --characters 60", "", 1, ".phy"),
    ("4 states -ium -om 1 GB", "--taxa 180 --characters 10 --states 4", "-ium -om", 1, ".phy"),
    ("binary 10% missing 1 GB", "--taxa 180 --characters 22 --missing 0.1", "", 1, ".phy"),
    ("outgroup line, -og 1 GB", "--taxa 180 --characters 32 --outgroup 1", "-og", 1, ".phy"),
    ("2000 taxa 1 GB", "--taxa 2000 --characters 32 --nonzero 0.002", "", 1, ".phy"),
    ("5000 taxa 4 GB", "--taxa 5000 --characters 20 --nonzero 0.0008", "", 1, ".phy"),
    ("NEXUS -fw 1 GB", "--taxa 180 --characters 16", "-nex -fw", 1, ".nex"),
    ("CSV 1 GB", "--taxa 180 --characters 8", "-csv", 2, ".result.csv"),
    # Pooling against the same conversion without it.
    ("binary 100 x 300", "--taxa 100 --characters 300", "", 1, ".phy"),
    ("binary 100 x 300 -pool", "--taxa 100 --characters 300", "-pool", 1, ".phy"),
    ("4 states 114 x 353 -ium -om", "--taxa 114 --characters 353 --states 4 --missing 0.5 --nonzero 0.3",
     "-ium -om", 1, ".phy"),
    ("4 states 114 x 353 -ium -om -pool", "--taxa 114 --characters 353 --states 4 --missing 0.5 --nonzero 0.3",
     "-ium -om -pool", 1, ".phy"),
    # Ordered input, whose recoded columns repeat statements: -mus against the
    # same conversion without it (memory above all).
    ("ordered 6 states -iom", "--taxa 120 --characters 60 --states 6", "-iom", 1, ".bin.phy"),
    ("ordered 6 states -iom -mus", "--taxa 120 --characters 60 --states 6", "-iom -mus", 1, ".bin.phy"),
    # The statement matrix here is tiny: this case measures the reader.
    ("read 1 GB input (5000 x 100000)", "--taxa 5000 --characters 100000 --nonzero 0 --missing 0.1",
     "", None, ".phy"),
]
# Only with --memory: peak memory on a statement matrix far larger than the
# machine's page cache would like, run once.
MEMORY_CASE = ("memory: 180 x 160 binary 10 GB", "--taxa 180 --characters 160", "", 1, ".phy")

LARGE_BYTES = 2_000_000_000
NAME_AND_LINE_END = 75 + 1 + 2


# Wall seconds, CPU seconds (user and system), peak resident kB, the output.
Timing = collections.namedtuple("Timing", "seconds cpu peak stdout stderr")


def run_timed(command, cwd):
    """Runs command and measures it."""
    # GNU time reports the peak of the program itself; the rusage of a child
    # forked from this interpreter would start at the interpreter's own size.
    peak_file = os.path.join(cwd, "peak.txt")
    start = time.perf_counter()
    process = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", peak_file, *command], cwd=cwd,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({process.returncode}):\n{process.stderr.decode(errors='replace')}")
    with open(peak_file) as f:
        user, system, peak = f.read().split()[-3:]
    os.remove(peak_file)
    return Timing(seconds, float(user) + float(system), int(peak), process.stdout.decode(errors="replace"),
                  process.stderr.decode(errors="replace"))


def remove(paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    os.sync()


def tool(build, name):
    return os.path.join(build, "bench", name)


def statement_shape(build, matrix, options):
    """(rows, columns) of the statement matrix kelvoran would write."""
    output = subprocess.run([tool(build, "kelvoran_statement_count"), matrix, *options.split()], check=True,
                            stdout=subprocess.PIPE).stdout.decode()
    rows, columns = output.split()
    return int(rows), int(columns)


def estimated_output_bytes(rows, columns, cell_bytes):
    # The matrix lines; headers and the NEXUS blocks add little beside them.
    return rows * (NAME_AND_LINE_END + columns * (cell_bytes or 1))


def memory_available_bytes():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def generate(build, generator_args, matrix):
    subprocess.run([tool(build, "kelvoran_generate_matrix"), *generator_args.split(), "-o", matrix], check=True)


def run_case(case, build, work, args):
    name, generator_args, options, cell_bytes, suffix = case
    runs = 1 if case is MEMORY_CASE else args.runs
    matrix = os.path.join(work, "m.txt")
    generate(build, generator_args, matrix)
    input_bytes = os.path.getsize(matrix)
    rows, columns = statement_shape(build, matrix, options)
    estimate = estimated_output_bytes(rows, columns, cell_bytes)
    if estimate > args.max_output * 1e9:
        remove([matrix])
        print(f"{name}: refused, its output would be {estimate / 1e9:.1f} GB (--max-output {args.max_output:g})",
              file=sys.stderr)
        return None
    output = matrix + suffix
    reference = os.path.join(work, "reference.out")
    kelvoran = [os.path.join(build, "kelvoran"), matrix, *options.split()]

    writer = [tool(build, "kelvoran_reference_writer"), reference, str(rows), str(columns), str(cell_bytes or 1)]
    # One untimed write of the same size first: the first run after a large
    # deletion otherwise pays for pages the machine has not handed out lately.
    run_timed(writer, work)
    remove([reference])
    own, ref_times, output_bytes = [], [], 0
    for _ in range(runs):
        own.append(run_timed(kelvoran, work))
        output_bytes = os.path.getsize(output)
        remove([output])
        if cell_bytes is not None:
            seconds = run_timed(writer, work).seconds
            reference_bytes = os.path.getsize(reference)
            ref_times.append(seconds * output_bytes / reference_bytes)  # per byte of kelvoran's output
            remove([reference])

    own_times = [t.seconds for t in own]
    median = statistics.median(own_times)
    result = {
        "name": name,
        "generator": generator_args,
        "options": options,
        "taxa": rows,
        "columns": columns,
        "input": input_bytes,
        "bytes": output_bytes,
        "seconds": median,
        "times": own_times,
        "cpu_seconds": statistics.median(t.cpu for t in own),
        "peak_mb": max(t.peak for t in own) / 1024,
        "mb_per_s": output_bytes / median / 1e6,
        "input_mb_per_s": input_bytes / median / 1e6,
        "ref_seconds": statistics.median(ref_times) if ref_times else None,
        "ref_times": ref_times,
    }
    result["ratio"] = median / result["ref_seconds"] if ref_times else None
    if args.literal and suffix == ".phy" and cell_bytes is not None:
        result.update(run_literal(build, work, matrix, options, output, estimate, runs))
    remove([matrix])
    return result


def run_literal(build, work, matrix, options, output, estimate, runs):
    """Median time and peak memory of the literal loops on the same input,
    after checking that they write kelvoran's bytes."""
    # The oracle grows its rows by appending, so it may hold up to twice the
    # matrix at once.
    if 2.2 * estimate > memory_available_bytes():
        return {"literal_skipped": "not enough memory"}
    literal_output = os.path.join(work, "literal.phy")
    literal = [tool(build, "kelvoran_literal_phylip"), literal_output, matrix, *options.split()]
    times, peaks, phases = [], [], []
    for run in range(runs):
        timing = run_timed(literal, work)
        times.append(timing.seconds)
        peaks.append(timing.peak)
        phases.append(timing.stderr.strip())
        if run == 0:
            run_timed([os.path.join(build, "kelvoran"), matrix, *options.split()], work)
            same = filecmp.cmp(output, literal_output, shallow=False)
            remove([output])
            if not same:
                remove([literal_output])
                sys.exit(f"the literal loops and kelvoran wrote different files for {matrix} {options}")
        remove([literal_output])
    return {"literal_seconds": statistics.median(times), "literal_times": times,
            "literal_peak_mb": max(peaks) / 1024, "literal_phases": phases}


def format_row(r, markdown, literal):
    ref = f"{r['ref_seconds']:.3f}" if r["ref_seconds"] is not None else "-"
    ratio = f"{r['ratio']:.2f}" if r["ratio"] is not None else f"(input {r['input_mb_per_s']:.0f} MB/s)"
    cells = [r["name"], f"{r['taxa']}", f"{r['columns']:,}", f"{r['bytes']:,}", f"{r['seconds']:.3f}",
             f"{r['peak_mb']:.1f}", f"{r['mb_per_s']:.0f}", ref, ratio]
    if literal:
        if "literal_seconds" in r:
            cells += [f"{r['literal_seconds']:.3f}", f"{r['literal_peak_mb']:.0f}",
                      f"{r['literal_seconds'] / r['seconds']:.1f}"]
        else:
            cells += ["-", "-", r.get("literal_skipped", "-")]
    return format_cells(cells, markdown)


def format_cells(cells, markdown):
    if markdown:
        return "| " + " | ".join(cells) + " |"
    widths = [-32, 5, 11, 15, 8, 9, 6, 8, 7, 10, 8, 18]
    return " ".join(f"{cell:<{-w}}" if w < 0 else f"{cell:>{w}}" for cell, w in zip(cells, widths))


HEADER = ["case", "rows", "columns", "output bytes", "time s", "peak MB", "MB/s", "ref s", "ratio"]
LITERAL_HEADER = ["literal s", "lit. MB", "speed-up"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build", help="build folder (default: build)")
    parser.add_argument("--runs", type=int, default=3, help="runs per case; the median time counts (default 3)")
    parser.add_argument("--only", help="comma-separated substrings of the case names to run")
    parser.add_argument("--skip-large", action="store_true", help="skip the cases of more than 2 GB of output")
    parser.add_argument("--memory", action="store_true",
                        help="also run the memory case (a 10 GB statement matrix, once)")
    parser.add_argument("--literal", action="store_true",
                        help="also time the literal statement loops on the PHYLIP cases")
    parser.add_argument("--max-output", type=float, default=12,
                        help="refuse a case whose output would exceed this many GB (default 12)")
    parser.add_argument("--work", help="folder for inputs and outputs (default: a new temporary folder)")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    parser.add_argument("--json", help="also write the results to this file")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tools = ["kelvoran", "bench/kelvoran_generate_matrix", "bench/kelvoran_reference_writer",
             "bench/kelvoran_statement_count"]
    if args.literal:
        tools.append("bench/kelvoran_literal_phylip")
    for name in tools:
        if not os.access(os.path.join(build, name), os.X_OK):
            sys.exit(f"{name} not found in {build}: build it first")
    cases = CASES + ([MEMORY_CASE] if args.memory else [])
    if args.only:
        wanted = [w.strip().lower() for w in args.only.split(",")]
        cases = [c for c in cases if any(w in c[0].lower() for w in wanted)]
    if args.skip_large:
        args.max_output = min(args.max_output, LARGE_BYTES / 1e9)

    work = args.work or tempfile.mkdtemp(prefix="kelvoran_ladder_")
    os.makedirs(work, exist_ok=True)
    header = HEADER + (LITERAL_HEADER if args.literal else [])
    results = []
    try:
        print(format_cells(header, args.markdown))
        if args.markdown:
            print("|" + "---|" * len(header))
        for case in cases:
            result = run_case(case, build, work, args)
            if result is None:
                continue
            results.append(result)
            print(format_row(result, args.markdown, args.literal), flush=True)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
