#!/usr/bin/env python3
"""Resampling's cost on a matrix of published size: 100 bootstrap replicates
(and optionally 1,000) on a generated 55-taxon matrix with the defaults, on
one thread and on two, and under mpirun with one and two processes (one
thread each). Prints wall and CPU time (user + system of the run and its
children) per row and the speed-ups.

    bench/support_bench.py BUILD_FOLDER [--replicates 100] [--thousand]
"""
import argparse
import os
import resource
import shutil
import subprocess
import tempfile
import time


def timed(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--replicates", type=int, default=100)
    parser.add_argument("--thousand", action="store_true", help="also 1,000 replicates on two threads")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    kelvoran = os.path.join(build, "kelvoran")
    generator = os.path.join(build, "bench", "kelvoran_generate_matrix")
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    os.environ.update(env)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([generator, "--taxa", "55", "--characters", "115", "--states", "2", "--tree", "0.035",
                        "--seed", "3", "-o", os.path.join(folder, "m.txt")], check=True)
        search = ["m.txt", "-tree"]
        base_wall, base_cpu = timed([kelvoran] + search, folder)
        print("search alone (20 heuristic replicates): %.2f s wall, %.2f s CPU" % (base_wall, base_cpu))
        resampled = search + ["-bootstrap=%d" % args.replicates]
        rows = {}
        for name, command in [("1 thread", [kelvoran] + resampled + ["-threads=1"]),
                              ("2 threads", [kelvoran] + resampled + ["-threads=2"])]:
            rows[name] = timed(command, folder)
        if shutil.which("mpirun"):
            for processes in (1, 2):
                rows["mpirun -np %d" % processes] = timed(
                    ["mpirun", "-np", str(processes), kelvoran] + resampled + ["-threads=1"], folder)
        for name, (wall, cpu) in rows.items():
            print("%d bootstrap replicates, %s: %.2f s wall, %.2f s CPU" % (args.replicates, name, wall, cpu))
        print("speed-up 2 threads / 1 thread: %.2fx (wall)" % (rows["1 thread"][0] / rows["2 threads"][0]))
        if "mpirun -np 2" in rows:
            print("speed-up mpirun -np 2 / -np 1: %.2fx (wall)" % (rows["mpirun -np 1"][0] / rows["mpirun -np 2"][0]))
        if args.thousand:
            wall, cpu = timed([kelvoran] + search + ["-bootstrap=1000", "-threads=2"], folder)
            print("1000 bootstrap replicates, 2 threads: %.2f s wall, %.2f s CPU" % (wall, cpu))


if __name__ == "__main__":
    main()
