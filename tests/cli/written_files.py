#!/usr/bin/env python3
"""The "Wrote FILE (N bytes)" lines after "Done.": on standard error when it is
a terminal (a pseudo-terminal here), never in a pipe, and standard output the
same either way.

    written_files.py KELVORAN
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pseudo_terminal import run_with_terminal_stderr  # noqa: E402


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)


def run(kelvoran, folder, arguments, stderr_terminal):
    """Standard output and standard error of one run; standard error on a
    pseudo-terminal when asked."""
    if not stderr_terminal:
        done = subprocess.run([kelvoran] + arguments, cwd=folder, capture_output=True)
        return done.returncode, done.stdout.decode(), done.stderr.decode()
    code, out, err = run_with_terminal_stderr([kelvoran] + arguments, folder)
    return code, out.decode(), err.decode()


def main():
    kelvoran = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "m.txt"), "w") as matrix:
            matrix.write("A,1,0\nB,1,0\nC,0,1\nD,0,1\n")
        for arguments, files in ((["m.txt", "-nex", "-csv"], ["m.txt.nex", "m.txt.result.csv"]),
                                 (["m.txt", "-iom", "-phy", "-tree"],
                                  ["m.txt.bin", "m.txt.bin.phy", "m.txt.bin.tre", "m.txt.bin.con.tre",
                                   "m.txt.bin.fit.csv"])):
            code, out, err = run(kelvoran, folder, arguments, stderr_terminal=True)
            check(code == 0, f"{arguments}: exit {code}: {err}")
            expected = "".join("Wrote %s (%d bytes)\n" % (name, os.path.getsize(os.path.join(folder, name)))
                               for name in files)
            # A progress line, erased, and a drawing of the consensus may come first.
            check(err[err.find("Wrote"):] == expected and err.count("Wrote") == len(files),
                  f"{arguments} on a terminal: standard error {err!r}, expected {expected!r}")
            piped_code, piped_out, piped_err = run(kelvoran, folder, arguments, stderr_terminal=False)
            check(piped_code == 0 and piped_err == "", f"{arguments} in a pipe: standard error {piped_err!r}")
            check(piped_out == out, f"{arguments}: standard output differs on a terminal")
            check(out.endswith("Done.\n"), f"{arguments}: standard output ends {out[-40:]!r}")
        # A failed run names no file.
        code, out, err = run(kelvoran, folder, ["m.txt", "-bogus"], stderr_terminal=True)
        check(code == 254 and "Wrote" not in err, f"a failed run: exit {code}, {err!r}")
    print("Wrote lines on a terminal only")
    return 0


if __name__ == "__main__":
    sys.exit(main())
