"""Runs on Python threads other than the main one: Ctrl-C and the
interpreter's exit cancel them, the process never aborts, and no temporary
file is left. Each case runs in a child interpreter of its own."""

import os
import pathlib
import signal
import subprocess
import sys
import unittest

import kelvoran
from test_kelvoran import Folder, large_matrix, random_binary_matrix

# argv: how (exit: the main thread returns with the run going on; sigint: the
# parent sends SIGINT and the main thread catches KeyboardInterrupt), the
# run's thread (daemon or plain) and what the run is doing (searching:
# resampling a matrix it read from a pipe; writing: a large statement matrix).
# Says "under way" once the run is, then what became of it.
CHILD = r"""
import faulthandler, os, signal, sys, threading, time
# Started with SIGINT ignored (as a shell starts a background job), Python
# would not install its handler: install it, as an interactive start would.
signal.signal(signal.SIGINT, signal.default_int_handler)
import kelvoran

how, thread, phase = sys.argv[1:]
# A child that hangs ends itself, its threads' stacks on stderr.
faulthandler.dump_traceback_later(240, exit=True)
ended = threading.Event()

def run():
    try:
        if phase == "searching":
            kelvoran.convert("in.txt", tree=True, bootstrap=100000, threads=2, outdir="out")
        else:
            kelvoran.convert("m.txt", outdir="out")
        print("run finished", flush=True)
    except kelvoran.Error as failure:
        print("run ended:", failure.code, failure.message, flush=True)
    finally:
        ended.set()

threading.Thread(target=run, daemon=thread == "daemon").start()
if phase == "searching":
    # The pipe opens once the run reads it.
    with open("in.txt", "w") as pipe:
        pipe.write(open("m.txt").read())
else:
    while not any(name.startswith(".kelvoran-") for name in os.listdir("out")):
        if ended.is_set():
            print("missed", flush=True)
            sys.exit(0)
        time.sleep(0.001)
if how == "exit":
    print("under way", flush=True)
    sys.exit(0)
try:
    print("under way", flush=True)
    # In short waits: a signal that comes just before a long wait blocks is
    # only handled once that wait ends.
    deadline = time.monotonic() + 200
    while not ended.wait(0.05) and time.monotonic() < deadline:
        pass
    print("not interrupted", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
ended.wait(200)
"""

EARLIER = b"an earlier run's file\n"


def child_environment():
    # The child imports the very module this test imports.
    return dict(os.environ, PYTHONPATH=str(pathlib.Path(kelvoran.__file__).resolve().parents[1]))


class RunsOnOtherThreads(unittest.TestCase):
    def child(self, folder, how, thread, phase):
        """The child's exit status, the lines it printed and its stderr."""
        child = subprocess.Popen([sys.executable, "-c", CHILD, how, thread, phase], cwd=folder, env=child_environment(),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            first = child.stdout.readline()
            if first == "under way\n" and how == "sigint":
                child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=300)
        except subprocess.TimeoutExpired:
            child.kill()
            out, err = child.communicate()
            self.fail("the child did not end: " + first + out + err[-3000:])
        return child.returncode, (first + out).splitlines(), err

    def test_cancelled_by_exit_or_ctrl_c_without_abort_or_temporary_file(self):
        cases = [
            ("exit", "daemon", "searching"),
            ("exit", "daemon", "writing"),
            ("sigint", "plain", "searching"),
            ("sigint", "daemon", "writing"),
        ]
        for how, thread, phase in cases:
            with self.subTest(how=how, thread=thread, phase=phase), Folder() as folder:
                (folder / "out").mkdir()
                if phase == "searching":
                    (folder / "m.txt").write_text(random_binary_matrix(30, 60))
                    os.mkfifo(folder / "in.txt")
                else:
                    large_matrix(folder / "m.txt")
                    (folder / "out" / "m.txt.phy").write_bytes(EARLIER)
                code, lines, err = self.child(folder, how, thread, phase)
                self.assertEqual(code, 0, (lines, err[-3000:]))
                # The large file takes a fraction of a second: a loaded machine may let it be written whole
                # before the child sees it growing, exits or sends the signal. (A search never ends that soon.)
                written = phase == "writing" and (folder / "out" / "m.txt.phy").stat().st_size != len(EARLIER)
                if lines[:1] == ["missed"] or written:
                    self.skipTest("the file was written before the run could be stopped")
                self.assertEqual(lines[0], "under way", (lines, err[-3000:]))
                self.assertEqual(err, "")
                if how == "sigint":
                    # The run may end before the main thread prints.
                    self.assertCountEqual(lines[1:], ["interrupted", "run ended: -14 Conversion cancelled"])
                # Only the earlier file of that name, as it was.
                self.assertEqual(sorted(os.listdir(folder / "out")), [] if phase == "searching" else ["m.txt.phy"])
                if phase == "writing":
                    self.assertEqual((folder / "out" / "m.txt.phy").read_bytes(), EARLIER)

    def test_a_hosts_own_handler_is_left_as_it_is(self):
        # Only Python's own SIGINT handler is wrapped to cancel runs.
        code = ("import signal\n"
                "def mine(*_): pass\n"
                "signal.signal(signal.SIGINT, mine)\n"
                "import kelvoran\n"
                "print(signal.getsignal(signal.SIGINT) is mine)\n")
        done = subprocess.run([sys.executable, "-c", code], env=child_environment(), capture_output=True, text=True)
        self.assertEqual((done.stdout, done.stderr), ("True\n", ""))


if __name__ == "__main__":
    unittest.main()
