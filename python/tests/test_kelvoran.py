"""The Python module against the program: the same files and console lines
for the same options, the same failures, statements that are the written
columns, and Ctrl-C before, during and after a run."""

import inspect
import os
import pathlib
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

try:
    import numpy
except ImportError:  # kelvoran.statements needs it; kelvoran.convert does not
    numpy = None

import kelvoran

PROGRAM = os.environ.get("KELVORAN_PROGRAM") and os.path.abspath(os.environ["KELVORAN_PROGRAM"])
EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"
BANNER_LINES = 4


def run_program(folder, arguments):
    done = subprocess.run([PROGRAM, *arguments], cwd=folder, capture_output=True, text=True)
    code = done.returncode - 256 if done.returncode > 127 else done.returncode
    return code, done.stdout, done.stderr


def files_in(folder):
    return {path.name: path.read_bytes() for path in pathlib.Path(folder).iterdir() if path.is_file()}


def large_matrix(path):
    # About 100 MB of PHYLIP rows: long enough to be interrupted while written.
    rng = random.Random(14)
    rows = ["t%d;" % t + ";".join(rng.choice("01") for _ in range(40)) for t in range(80)]
    pathlib.Path(path).write_text("\n".join(rows) + "\n")


def phylip_rows(path):
    lines = pathlib.Path(path).read_text().splitlines()
    columns = int(lines[0].split()[1])
    return numpy.array([list(line[len(line) - columns:]) for line in lines[1:] if line], dtype="U1").reshape(-1, columns)


class Folder:
    def __enter__(self):
        self.path = pathlib.Path(tempfile.mkdtemp(prefix="kelvoran-python-"))
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path)


@unittest.skipUnless(PROGRAM, "KELVORAN_PROGRAM names the built program")
class SameAsTheProgram(unittest.TestCase):
    # (matrix, keywords, the program's options)
    CASES = [
        ("vertebrates.txt", {}, []),
        ("vertebrates.txt", dict(formats=("phy", "nex", "csv", "tnt"), fractional_weights=True),
         ["-phy", "-nex", "-csv", "-tnt", "-fw"]),
        ("vertebrates.txt", dict(formats=("nex", "tnt"), pool=True, fractional_weights=True),
         ["-nex", "-tnt", "-pool", "-fw"]),
        ("vertebrates.txt", dict(outgroup="Branchiostoma", out_row=True, formats=["nex"]),
         ["-outgroup=Branchiostoma", "-og", "-nex"]),
        ("vertebrates.txt", dict(formats=("csv",), fractional_weights=True), ["-csv", "-fw"]),
        ("limbs_ordered.txt", dict(input="iom", unique=True, formats=("phy", "nex", "csv")),
         ["-iom", "-mus", "-phy", "-nex", "-csv"]),
        ("limbs_ordered.txt", dict(input="iom", fractional_weights=True, pool=True), ["-iom", "-fw", "-pool"]),
        ("limbs_ordered.txt", dict(input="iom", recoded_only=True, formats="nex"), ["-iom", "-bin", "-nex"]),
        ("limbs_ordered.txt", dict(input="iom", recoded_only=True), ["-iom", "-bin"]),
        ("vertebrates.txt", dict(formats=()), []),
        ("vertebrates.txt", dict(tree="exact", max_trees=5, seed=3), ["-tree=exact", "-maxtrees=5", "-seed=3"]),
        ("vertebrates.txt", dict(tree=True, replicates=2, formats=("nex",)), ["-tree", "-replicates=2", "-nex"]),
        ("vertebrates.txt", dict(tree="heuristic", ratchet=3, max_trees=7), ["-tree=heuristic", "-ratchet=3",
                                                                             "-maxtrees=7"]),
        ("vertebrates.txt", dict(exclude="2-4", formats=("nex",), fractional_weights=True),
         ["-exclude=2-4", "-nex", "-fw"]),
        ("vertebrates.txt", dict(chars=(1, "5-9"), pool=True), ["-chars=1,5-9", "-pool"]),
        ("limbs_ordered.txt", dict(input="imixed", ordered=[1, 3], formats=("phy", "csv")),
         ["-imixed", "-ordered=1,3", "-phy", "-csv"]),
        ("../tests/fixtures/nexus/dna_lower_symbols.nex", dict(formats=("nex",)), ["-nex"]),
        ("../tests/fixtures/nexus/mixed.nex", dict(chars="1-2", formats=("nex",)), ["-chars=1-2", "-nex"]),
        ("../tests/fixtures/nexus/morphobank.nex", dict(exclude=".", unique=True), ["-exclude=.", "-mus"]),
        ("rbcl_fragment.txt", dict(input="idna", output="odna", formats=("nex", "csv")),
         ["-idna", "-odna", "-nex", "-csv"]),
        ("rbcl_fragment.txt", dict(input="idna", output="ob", pool=True, formats="tnt"),
         ["-idna", "-ob", "-pool", "-tnt"]),
    ]

    def test_same_files_and_console_lines(self):
        for matrix, keywords, options in self.CASES:
            with self.subTest(matrix=matrix, options=options), Folder() as by_program, Folder() as by_module:
                shutil.copy(EXAMPLES / matrix, by_program / "m.txt")
                shutil.copy(EXAMPLES / matrix, by_module / "m.txt")
                code, out, err = run_program(by_program, ["m.txt", *options])
                self.assertEqual(code, 0, err)
                os.chdir(by_module)
                try:
                    result = kelvoran.convert("m.txt", **keywords)
                finally:
                    os.chdir("/")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(files_in(by_module), files_in(by_program))
                self.assertEqual(result.stdout, out.splitlines()[BANNER_LINES:])
                self.assertEqual(result.stderr, err.splitlines())
                self.assertEqual(sorted(result.files), sorted(n for n in files_in(by_program) if n != "m.txt"))

    def test_output_folder_and_summary(self):
        with Folder() as folder:
            shutil.copy(EXAMPLES / "vertebrates.txt", folder / "m.txt")
            (folder / "program").mkdir()
            (folder / "module").mkdir()
            code, _, err = run_program(folder, ["m.txt", "-nex", "-pool", "-outdir=program"])
            self.assertEqual(code, 0, err)
            result = kelvoran.convert(folder / "m.txt", formats=("nex",), pool=True, outdir=folder / "module")
            self.assertEqual(files_in(folder / "module"), files_in(folder / "program"))
            self.assertEqual(result.files, [str(folder / "module" / "m.txt.nex"), str(folder / "module" / "m.txt.weights")])
            self.assertEqual((result.taxa, result.source_characters), (10, 12))
            self.assertGreater(result.statement_columns, result.pooled_columns)
            self.assertIsNone(kelvoran.convert(folder / "m.txt", outdir=folder / "module").pooled_columns)

    def test_tree_search_result_and_files(self):
        with Folder() as folder:
            (folder / "m.txt").write_text("A,1,0\nB,1,0\nC,0,1\nD,0,1\n")
            (folder / "program").mkdir()
            (folder / "module").mkdir()
            code, _, err = run_program(folder, ["m.txt", "-tree", "-outdir=program"])
            self.assertEqual(code, 0, err)
            result = kelvoran.convert(folder / "m.txt", tree="auto", outdir=folder / "module")
            self.assertEqual(files_in(folder / "module"), files_in(folder / "program"))
            self.assertEqual((result.tree.score, result.tree.total, result.tree.optimal_trees), (4, 4, 1))
            self.assertTrue(result.tree.exact)
            self.assertEqual(result.tree.trees, ["((A,B),(C,D));"])
            self.assertEqual(result.tree.consensus, "((A,B),(C,D));")
            heuristic = kelvoran.convert(folder / "m.txt", tree="heuristic", outdir=folder / "module")
            self.assertIsNone(heuristic.tree.optimal_trees)
            self.assertIsNone(kelvoran.convert(folder / "m.txt", outdir=folder / "module").tree)

    def test_support_by_resampling_and_the_picture(self):
        with Folder() as folder:
            (folder / "m.txt").write_text("a,1,1,1,1\nb,1,1,1,0\nc,0,0,0,1\nd,0,0,0,0\ne,0,0,0,0\n")
            (folder / "program").mkdir()
            (folder / "module").mkdir()
            options = ["-tree", "-bootstrap=200", "-svg", "-seed=4", "-threads=2"]
            code, _, err = run_program(folder, ["m.txt", "-outdir=program"] + options)
            self.assertEqual(code, 0, err)
            result = kelvoran.convert(folder / "m.txt", tree=True, bootstrap=200, svg=True, seed=4, threads=2,
                                      outdir=folder / "module")
            self.assertEqual(files_in(folder / "module"), files_in(folder / "program"))
            rows = (folder / "module" / "m.txt.support.csv").read_text().splitlines()[1:]
            self.assertEqual(len(result.support), len(rows))
            for (taxa, frequency, gc), row in zip(result.support, rows):
                fields = row.split(",")
                self.assertEqual(" ".join(map(str, taxa)), fields[3])
                self.assertEqual(("%.1f" % frequency, "%.1f" % gc), (fields[1], fields[2]))
            self.assertIn((1, 2), [taxa for taxa, _, _ in result.support])
            self.assertIsNone(kelvoran.convert(folder / "m.txt", tree=True, outdir=folder / "module").support)
            with self.assertRaises(kelvoran.Error) as raised:
                kelvoran.convert(folder / "m.txt", bootstrap=5, outdir=folder / "module")
            self.assertEqual((raised.exception.code, raised.exception.message), (-2, "-bootstrap needs -tree"))
            with self.assertRaises(kelvoran.Error) as raised:
                kelvoran.convert(folder / "m.txt", tree=True, jackknife=100001, outdir=folder / "module")
            self.assertEqual(raised.exception.message, "-jackknife takes 1 to 100000")

    def test_failures_raise_the_programs_code_and_message(self):
        cases = [
            # (file contents or None for a missing file, keywords, the program's options)
            (None, {}, []),
            ("a;1;0\nb;1\n", {}, []),
            ("a;1;0\nb;1;1\n", dict(output="om"), ["-om"]),
            ("a;1;0\nb;1;1\n", dict(input="iom", formats="tnt", output="odna"), ["-iom", "-tnt", "-odna"]),
            ("", {}, []),
            ("a;1;0\nb;1;1\nc;9999;0\n", dict(input="iint"), ["-iint"]),
            ("a;1;0\nb;1;1\nc;#;0\n", dict(input="ium"), ["-ium"]),
            ("a;1;0\nb;1;1\nc;0;0\n", dict(outgroup="nobody"), ["-outgroup=nobody"]),
            ("a;1;0\nb;1;1\nc;0;0\n", dict(outdir="m.txt/below"), ["-outdir=m.txt/below"]),
        ]
        for contents, keywords, options in cases:
            with self.subTest(contents=contents, options=options), Folder() as folder:
                if contents is not None:
                    (folder / "m.txt").write_text(contents)
                code, _, err = run_program(folder, ["m.txt", *options])
                self.assertLess(code, 0)
                os.chdir(folder)
                try:
                    with self.assertRaises(kelvoran.Error) as raised:
                        kelvoran.convert("m.txt", **keywords)
                    # Listing writes nothing, so an output folder makes no difference to it.
                    if "outdir" not in keywords:
                        with self.assertRaises(kelvoran.Error) as listed:
                            kelvoran.statements("m.txt", **keywords)
                finally:
                    os.chdir("/")
                self.assertIsInstance(raised.exception, Exception)
                self.assertEqual(raised.exception.code, code)
                self.assertTrue(err.endswith(raised.exception.message + "\n"), (err, raised.exception.message))
                if "outdir" not in keywords:
                    self.assertEqual((listed.exception.code, listed.exception.message),
                                     (raised.exception.code, raised.exception.message))

    def test_an_error_gives_the_systems_reason_where_there_is_one(self):
        with Folder() as folder:
            (folder / "m.txt").write_text("a;1;0\nb;1;1\nc;0;0\n")
            cases = [(folder / "none.txt", {}, "No such file or directory"),
                     (folder / "m.txt", dict(outdir=folder / "m.txt" / "below"), "Not a directory"),
                     (folder / "m.txt", dict(output="om"), None)]
            for path, keywords, reason in cases:
                with self.subTest(keywords=keywords), self.assertRaises(kelvoran.Error) as raised:
                    kelvoran.convert(path, **keywords)
                self.assertEqual(raised.exception.reason, reason)
                if reason is not None:
                    self.assertTrue(raised.exception.message.endswith("\nReason: " + reason))

    def test_a_missing_output_folder_is_made(self):
        with Folder() as folder:
            (folder / "m.txt").write_text("a;1;0\nb;1;1\nc;0;0\n")
            result = kelvoran.convert(folder / "m.txt", outdir=folder / "new" / "sub")
            self.assertEqual(result.files, [str(folder / "new" / "sub" / "m.txt.phy")])
            self.assertTrue((folder / "new" / "sub" / "m.txt.phy").is_file())

    def test_the_package_shows_its_public_names_and_documents_every_keyword(self):
        self.assertEqual(dir(kelvoran), sorted(kelvoran.__all__))
        for name in dir(kelvoran):
            self.assertFalse(name.startswith("_") and name != "__version__", name)
        keywords = [name for name, parameter in inspect.signature(kelvoran.convert).parameters.items()
                    if parameter.kind == inspect.Parameter.KEYWORD_ONLY]
        self.assertIn("outdir", keywords)
        for function in (kelvoran.convert, kelvoran.statements):
            for name in keywords:
                default = inspect.signature(function).parameters[name].default
                with self.subTest(function=function.__name__, keyword=name):
                    line = "        %s=%r\n            " % (name, default)
                    self.assertIn(line, function.__doc__)
                    self.assertGreater(len(function.__doc__.split(line)[1].split("\n")[0]), 10)
        # The numbering of the table is said where it is used.
        self.assertIn("counts from 0", kelvoran.Statements.__doc__)
        self.assertIn("from 1", kelvoran.Statements.__doc__)

    def test_bad_keywords_are_python_errors(self):
        with Folder() as folder:
            (folder / "m.txt").write_text("a;1;0\nb;1;1\nc;0;0\n")
            cases = [
                (TypeError, dict(uniqe=True)),
                (ValueError, dict(input="binary")),
                (ValueError, dict(output="-ob")),
                (ValueError, dict(formats=("phy", "pdf"))),
                (TypeError, dict(formats=3)),
                (TypeError, dict(unique="yes")),
                (ValueError, dict(outgroup="")),
                (TypeError, dict(outdir=3)),
                (ValueError, dict(tree="fast")),
                (ValueError, dict(replicates=0)),
                (TypeError, dict(max_trees="5")),
                (ValueError, dict(max_trees=100001)),
                (ValueError, dict(replicates=1000001)),
                (ValueError, dict(ratchet=-1)),
                (ValueError, dict(seed=-1)),
                (ValueError, dict(seed=2 ** 64)),
                (ValueError, dict(chars=[])),
                (TypeError, dict(exclude=[1.5])),
            ]
            for error, keywords in cases:
                with self.subTest(keywords=keywords):
                    self.assertRaises(error, kelvoran.convert, folder / "m.txt", **keywords)
                    # statements() searches no trees: any tree= is refused.
                    self.assertRaises(TypeError if "tree" in keywords else error, kelvoran.statements,
                                      folder / "m.txt", **keywords)
            self.assertRaises(TypeError, kelvoran.statements, folder / "m.txt", tree="exact")
            # Bytes would read as character numbers (b"1" as 49).
            self.assertRaises(TypeError, kelvoran.convert, folder / "m.txt", chars=b"1")
            self.assertRaises(TypeError, kelvoran.convert, folder / "m.txt", exclude=bytearray(b"1"))
            # A str the file system cannot take: not a RuntimeError.
            self.assertRaises((TypeError, ValueError), kelvoran.convert, str(folder / "m\ud800.txt"))
            self.assertRaises(ValueError, kelvoran.convert, str(folder / "m\0.txt"))
            self.assertEqual(set(files_in(folder)), {"m.txt"})

    def test_bytes_paths_and_names_that_are_not_utf8(self):
        with Folder() as folder:
            path = os.fsencode(folder) + b"/m\xff.txt"
            with open(path, "wb") as matrix:
                matrix.write(b"a\xfe;1;0\nb;1;1\nc;0;0\nd;0;1\n")
            result = kelvoran.convert(path, formats="csv")
            self.assertIn("Source file: " + os.fsdecode(path), result.stdout)
            self.assertEqual(result.files, [os.fsdecode(path) + ".result.csv"])
            self.assertTrue(os.path.exists(path + b".result.csv"))
            self.assertEqual(kelvoran.convert(os.fsdecode(path)).files, [os.fsdecode(path) + ".phy"])
            if numpy is not None:
                table = kelvoran.statements(path)
                self.assertEqual(table.taxon_names[0], "a\udcfe")

    @unittest.skipUnless(numpy, "numpy is not installed")
    def test_numpy_integers_are_ints(self):
        with Folder() as folder:
            (folder / "m.txt").write_text("a;1;0;1\nb;1;1;0\nc;0;0;1\nd;0;1;1\n")
            by_numpy = kelvoran.convert(folder / "m.txt", chars=[numpy.int64(1), numpy.uint8(3)], formats="csv",
                                        tree="heuristic", replicates=numpy.int32(2), seed=numpy.uint64(7),
                                        max_trees=numpy.int16(3))
            by_int = kelvoran.convert(folder / "m.txt", chars=[1, 3], formats="csv", tree="heuristic", replicates=2,
                                      seed=7, max_trees=3)
            self.assertEqual(by_numpy, by_int)
            self.assertRaises(TypeError, kelvoran.convert, folder / "m.txt", seed=numpy.float64(1))


@unittest.skipUnless(numpy, "numpy is not installed")
class StatementsAreTheWrittenColumns(unittest.TestCase):
    def check(self, matrix, keywords, pooled=False):
        with Folder() as folder:
            shutil.copy(EXAMPLES / matrix, folder / "m.txt")
            table = kelvoran.statements(folder / "m.txt", **keywords)
            self.assertEqual(set(files_in(folder)), {"m.txt"})
            result = kelvoran.convert(folder / "m.txt", **keywords)
            base = folder / ("m.txt.bin" if keywords.get("input") == "iom" else "m.txt")
            rows = phylip_rows(str(base) + ".phy")
            self.assertEqual(len(table), rows.shape[1])
            self.assertEqual(len(table.taxon_names), rows.shape[0])
            if not keywords.get("unique"):
                self.assertEqual(len(table), result.pooled_columns if pooled else result.statement_columns)
            columns = numpy.arange(len(table))
            self.assertTrue((rows[table.pair_first, columns] == "1").all())
            self.assertTrue((rows[table.pair_second, columns] == "1").all())
            self.assertTrue((rows[table.third, columns] == "0").all())
            self.assertTrue((table.pair_first < table.pair_second).all())
            others = numpy.ones(rows.shape, dtype=bool)
            for taxa in (table.pair_first, table.pair_second, table.third):
                others[taxa, columns] = False
            self.assertTrue((rows[others] == "?").all())
            self.assertEqual(table.pair_first.dtype, numpy.int32)
            self.assertEqual(table.weight.dtype, numpy.float64)
            if pooled:
                weights = numpy.loadtxt(str(base) + ".weights", ndmin=1)
                numpy.testing.assert_allclose(table.weight, weights, rtol=5e-3)
            return table

    def test_binary(self):
        table = self.check("vertebrates.txt", {})
        self.assertEqual(table.taxon_names[:2], ["Branchiostoma", "Petromyzon"])
        self.assertTrue((table.weight == 1).all())
        self.assertTrue((numpy.diff(table.character) >= 0).all())

    def test_pooled_with_the_weights_file(self):
        table = self.check("vertebrates.txt", dict(pool=True), pooled=True)
        self.assertGreater(table.weight.max(), 1)
        self.check("vertebrates.txt", dict(pool=True, fractional_weights=True), pooled=True)
        self.check("rbcl_fragment.txt", dict(input="idna", pool=True), pooled=True)

    def test_ordered_input_names_the_ordered_characters(self):
        table = self.check("limbs_ordered.txt", dict(input="iom", unique=True))
        characters = len(pathlib.Path(EXAMPLES / "limbs_ordered.txt").read_text().splitlines()[0].split(";")) - 1
        self.assertTrue((table.character < characters).all())
        self.assertTrue((numpy.diff(table.character) >= 0).all())
        self.assertEqual(table.taxon_names[0], "Acanthostega")


class Interruption(unittest.TestCase):
    def assertPythonsHandler(self):
        # Python's own, wrapped by the package to cancel runs on other threads too.
        self.assertIs(signal.getsignal(signal.SIGINT).__wrapped__, signal.default_int_handler)

    def test_signal_handlers_stay_pythons(self):
        others = {number: signal.getsignal(number) for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE)}
        with Folder() as folder:
            (folder / "m.txt").write_text("a;1;0\nb;1;1\nc;0;1\n")
            kelvoran.convert(folder / "m.txt")
            self.assertPythonsHandler()
            kelvoran.statements(folder / "m.txt")
            self.assertPythonsHandler()
            self.assertRaises(kelvoran.Error, kelvoran.convert, folder / "none.txt")
            self.assertPythonsHandler()
            self.assertEqual({number: signal.getsignal(number) for number in others}, others)
            # A host's own handler stays too.
            calls = []
            previous = signal.signal(signal.SIGINT, lambda *_: calls.append(1))
            try:
                kelvoran.convert(folder / "m.txt")
                os.kill(os.getpid(), signal.SIGINT)
                time.sleep(0.05)
            finally:
                signal.signal(signal.SIGINT, previous)
            self.assertEqual(calls, [1])

    def test_ctrl_c_during_a_conversion_cancels_it(self):
        with Folder() as folder:
            large_matrix(folder / "m.txt")
            earlier = b"an earlier run's file\n"
            (folder / "m.txt.phy").write_bytes(earlier)
            seen = threading.Event()
            finished = threading.Event()

            def interrupt_while_writing():
                while not finished.is_set():
                    if any(name.startswith(".kelvoran-") for name in os.listdir(folder)):
                        seen.set()
                        os.kill(os.getpid(), signal.SIGINT)
                        return
                    time.sleep(0.001)

            watcher = threading.Thread(target=interrupt_while_writing)
            watcher.start()
            try:
                with self.assertRaises(KeyboardInterrupt):
                    kelvoran.convert(folder / "m.txt")
            finally:
                finished.set()
                watcher.join()
            self.assertTrue(seen.is_set(), "the conversion ended before its file showed")
            self.assertEqual(sorted(os.listdir(folder)), ["m.txt", "m.txt.phy"])
            self.assertEqual((folder / "m.txt.phy").read_bytes(), earlier)
            self.assertPythonsHandler()
            # Ctrl-C after the run still raises where Python is.
            with self.assertRaises(KeyboardInterrupt):
                os.kill(os.getpid(), signal.SIGINT)
                time.sleep(1)

    def test_ctrl_c_while_a_named_pipe_has_no_writer_returns_at_once(self):
        with Folder() as folder:
            os.mkfifo(folder / "m.txt")
            timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
            timer.start()
            started = time.monotonic()
            try:
                with self.assertRaises(KeyboardInterrupt):
                    kelvoran.convert(folder / "m.txt")
            finally:
                timer.cancel()
            self.assertLess(time.monotonic() - started, 1.3)
            self.assertEqual(sorted(os.listdir(folder)), ["m.txt"])
            self.assertPythonsHandler()

    def test_the_lock_is_released_while_converting(self):
        # Another Python thread runs while a conversion works.
        with Folder() as folder:
            large_matrix(folder / "m.txt")
            counts = []
            stop = threading.Event()

            def count():
                n = 0
                while not stop.is_set():
                    n += 1
                counts.append(n)

            counter = threading.Thread(target=count)
            started = time.monotonic()
            counter.start()
            try:
                kelvoran.convert(folder / "m.txt")
            finally:
                stop.set()
                counter.join()
            self.assertGreater(counts[0], 1000, "%.2f s" % (time.monotonic() - started))


# A child that converts m.txt under an address-space limit and says how it
# ended: "done" with the score and trees, "error" with the code and message,
# or "no room" when Python itself cannot start its work under the limit.
MEMORY_CHILD = r"""
import resource, sys
limit = int(sys.argv[1])
try:
    import kelvoran
except MemoryError:
    print("no room"); sys.exit(0)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    result = kelvoran.convert("m.txt", tree="exact", formats=())
    print("done", result.tree.score, result.tree.trees)
except kelvoran.Error as failure:
    print("error", failure.code, failure.message)
except MemoryError:
    print("no room")
"""


def random_binary_matrix(taxa, characters):
    rng = random.Random(18)
    return "".join("t%d;" % t + ";".join(rng.choice("001") for _ in range(characters)) + "\n" for t in range(taxa))


class MemoryRunningOut(unittest.TestCase):
    def test_the_exact_search_ends_with_an_error_never_a_signal(self):
        with Folder() as folder:
            (folder / "m.txt").write_text(random_binary_matrix(18, 24))
            # The child imports the very module this test imports.
            env = dict(os.environ, PYTHONPATH=str(pathlib.Path(kelvoran.__file__).resolve().parents[1]))

            def run(limit):
                done = subprocess.run([sys.executable, "-c", MEMORY_CHILD, str(limit)], cwd=folder, env=env,
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, (limit, done.returncode, done.stderr[-2000:]))
                return done.stdout.strip()

            unlimited = run(resource.RLIM_INFINITY)
            self.assertTrue(unlimited.startswith("done "), unlimited)
            # The interpreter with the module loaded: the limits start above it.
            base = int(subprocess.run([sys.executable, "-c", "import kelvoran; print(next(int(line.split()[1]) "
                                       "for line in open('/proc/self/status') if line.startswith('VmSize')))"],
                                      env=env, capture_output=True, text=True, check=True).stdout) * 1024
            ran_out = 0
            extra = 1 << 20
            while extra < (512 << 20):
                with self.subTest(extra=extra):
                    outcome = run(base + extra)
                    if outcome.startswith("error"):
                        ran_out += 1
                        self.assertTrue(outcome.startswith("error -10 Error: not enough memory for "), outcome)
                    elif outcome != "no room":
                        self.assertEqual(outcome, unlimited)
                extra = extra * 3 // 2
            self.assertGreater(ran_out, 0)


if __name__ == "__main__":
    unittest.main()
