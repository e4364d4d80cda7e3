#!/usr/bin/env python3
"""Runs kelvoran over a ladder of generated matrices and compares each run with
the reference writer, which writes a file of the same shape and size with one
write per row from a ready buffer.

Per case: output bytes, wall time (median of the runs), peak resident memory,
MB/s (10^6 bytes per second of output) and the ratio of kelvoran's time per
output byte to the reference writer's, both measured in the same run.

Builds nothing: the build folder must hold kelvoran and the bench targets.
Inputs and outputs are deleted after each case.

usage: bench/ladder.py [BUILD_DIR] [--runs N] [--only NAME,...] [--skip-large]
                       [--work DIR] [--markdown]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# name, generator arguments, kelvoran options, reference cell bytes, output
# suffixes. Sizes are those of the statement matrix as written.
CASES = [
    ("binary 1 MB", "--taxa 20 --characters 100", "", 1, [".phy"]),
    ("binary 10 MB", "--taxa 40 --characters 64", "", 1, [".phy"]),
    ("binary 100 MB", "--taxa 100 --characters 16", "", 1, [".phy"]),
    ("binary 1 GB", "--taxa 180 --characters 16", "", 1, [".phy"]),
    ("binary 4 GB", "--taxa 180 --characters 60", "", 1, [".phy"]),
    ("4 states -ium -om 1 GB", "--taxa 180 --characters 10 --states 4", "-ium -om", 1, [".phy"]),
    ("binary 10% missing 1 GB", "--taxa 180 --characters 22 --missing 0.1", "", 1, [".phy"]),
    ("outgroup line, -og 1 GB", "--taxa 180 --characters 32 --outgroup 1", "-og", 1, [".phy"]),
    ("2000 taxa 1 GB", "--taxa 2000 --characters 32 --nonzero 0.002", "", 1, [".phy"]),
    ("5000 taxa 4 GB", "--taxa 5000 --characters 20 --nonzero 0.0008", "", 1, [".phy"]),
    ("NEXUS -fw 1 GB", "--taxa 180 --characters 16", "-nex -fw", 1, [".nex"]),
    ("CSV 1 GB", "--taxa 180 --characters 8", "-csv", 2, [".result.csv"]),
    # The statement matrix here is tiny: this case measures the reader.
    ("read 1 GB input (5000 x 100000)", "--taxa 5000 --characters 100000 --nonzero 0 --missing 0.1",
     "", None, [".phy"]),
]
LARGE_BYTES = 2_000_000_000


def run_timed(command, cwd):
    """Runs command; returns (seconds, peak resident kB, stdout)."""
    # GNU time reports the peak of the program itself; the rusage of a child
    # forked from this interpreter would start at the interpreter's own size.
    peak_file = os.path.join(cwd, "peak.txt")
    start = time.perf_counter()
    process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, *command], cwd=cwd,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({process.returncode}):\n{process.stderr.decode(errors='replace')}")
    with open(peak_file) as f:
        peak = int(f.read().split()[-1])
    os.remove(peak_file)
    return seconds, peak, process.stdout.decode(errors="replace")


def remove(paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    os.sync()


def dimensions(stdout):
    """Rows and columns from the report line 'Output matrix dimensions: ...'."""
    for line in stdout.splitlines():
        if line.startswith("Output matrix dimensions: characters: "):
            columns, taxa = line.split(": characters: ")[1].split(", taxa: ")
            return int(taxa), int(columns)
    sys.exit("no 'Output matrix dimensions' line in kelvoran's report")


def run_case(case, build, work, runs):
    name, generator_args, options, cell_bytes, suffixes = case
    matrix = os.path.join(work, "m.txt")
    subprocess.run([os.path.join(build, "bench", "kelvoran_generate_matrix"), *generator_args.split(), "-o", matrix],
                   check=True)
    input_bytes = os.path.getsize(matrix)
    outputs = [matrix + suffix for suffix in suffixes]
    reference = os.path.join(work, "reference.out")
    kelvoran = [os.path.join(build, "kelvoran"), matrix, *options.split()]

    own_times, own_peaks, ref_times, output_bytes = [], [], [], 0
    rows = columns = 0
    for _ in range(runs):
        seconds, peak, stdout = run_timed(kelvoran, work)
        output_bytes = sum(os.path.getsize(path) for path in outputs)
        own_times.append(seconds)
        own_peaks.append(peak)
        remove(outputs)
        rows, columns = dimensions(stdout)
        if cell_bytes is not None:
            writer = [os.path.join(build, "bench", "kelvoran_reference_writer"), reference, str(rows), str(columns),
                      str(cell_bytes)]
            seconds, _, _ = run_timed(writer, work)
            reference_bytes = os.path.getsize(reference)
            ref_times.append(seconds * output_bytes / reference_bytes)  # per byte of kelvoran's output
            remove([reference])
    remove([matrix])

    own = statistics.median(own_times)
    result = {
        "name": name,
        "taxa": rows,
        "columns": columns,
        "input": input_bytes,
        "bytes": output_bytes,
        "seconds": own,
        "peak_mb": max(own_peaks) / 1024,
        "mb_per_s": output_bytes / own / 1e6,
        "input_mb_per_s": input_bytes / own / 1e6,
        "ref_seconds": statistics.median(ref_times) if ref_times else None,
    }
    result["ratio"] = own / result["ref_seconds"] if ref_times else None
    return result


def format_row(r, markdown):
    ref = f"{r['ref_seconds']:.3f}" if r["ref_seconds"] is not None else "-"
    ratio = f"{r['ratio']:.2f}" if r["ratio"] is not None else f"(input {r['input_mb_per_s']:.0f} MB/s)"
    cells = [r["name"], f"{r['taxa']}", f"{r['columns']:,}", f"{r['bytes']:,}", f"{r['seconds']:.3f}",
             f"{r['peak_mb']:.1f}", f"{r['mb_per_s']:.0f}", ref, ratio]
    if markdown:
        return "| " + " | ".join(cells) + " |"
    return (f"{cells[0]:<32} {cells[1]:>5} {cells[2]:>11} {cells[3]:>15} {cells[4]:>8} {cells[5]:>9} "
            f"{cells[6]:>6} {cells[7]:>8} {cells[8]:>7}")


HEADER = ["case", "rows", "columns", "output bytes", "time s", "peak MB", "MB/s", "ref s", "ratio"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build", help="build folder (default: build)")
    parser.add_argument("--runs", type=int, default=3, help="runs per case; the median time counts (default 3)")
    parser.add_argument("--only", help="comma-separated substrings of the case names to run")
    parser.add_argument("--skip-large", action="store_true", help="skip the cases of more than 2 GB")
    parser.add_argument("--work", help="folder for inputs and outputs (default: a new temporary folder)")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    for tool in ("kelvoran", "bench/kelvoran_generate_matrix", "bench/kelvoran_reference_writer"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit(f"{tool} not found in {build}: build it first")
    cases = CASES
    if args.only:
        wanted = [w.strip().lower() for w in args.only.split(",")]
        cases = [c for c in cases if any(w in c[0].lower() for w in wanted)]
    if args.skip_large:
        cases = [c for c in cases if not c[0].endswith("4 GB")]

    work = args.work or tempfile.mkdtemp(prefix="kelvoran_ladder_")
    os.makedirs(work, exist_ok=True)
    try:
        if args.markdown:
            print("| " + " | ".join(HEADER) + " |")
            print("|" + "---|" * len(HEADER))
        else:
            print(f"{HEADER[0]:<32} {HEADER[1]:>5} {HEADER[2]:>11} {HEADER[3]:>15} {HEADER[4]:>8} {HEADER[5]:>9} "
                  f"{HEADER[6]:>6} {HEADER[7]:>8} {HEADER[8]:>7}")
        for case in cases:
            print(format_row(run_case(case, build, work, args.runs), args.markdown), flush=True)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
