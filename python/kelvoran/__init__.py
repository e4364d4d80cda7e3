"""Three-item statement matrices from taxon-by-character matrices.

    import kelvoran
    result = kelvoran.convert("matrix.txt", formats=("phy", "nex"), outdir="out")
    print(result.files, result.statement_columns)
    table = kelvoran.statements("matrix.txt", pool=True)
    print(table.pair_first, table.third, table.weight, table.taxon_names)

Both functions take the program's options as keywords, after the path and
by name only; help(kelvoran.convert) lists them with their defaults.

convert's result holds, with tree=..., the search's best score, total, fit,
number of optimal trees (exact search), trees and consensus as Newick text;
with bootstrap=... or jackknife=..., support lists every group seen in at
least 5 % of the replicates as (taxa numbered from 1, frequency, gc), the
rows of the .support.csv file.

A failed run raises kelvoran.Error with the program's exit code and message
(and .reason, the system's reason where there is one).
The interpreter's lock is released while a run works; Ctrl-C stops it (the
file being written is removed, an earlier file of that name stays) and
raises KeyboardInterrupt. Ctrl-C also cancels runs on other threads: each
raises Error (code -14, "Conversion cancelled"). When the interpreter exits,
runs still going on daemon threads are cancelled and waited for, so that
they leave no temporary file.
"""

import dataclasses as _dataclasses
import inspect as _inspect
import signal as _signal
import threading as _threading

from . import _kelvoran

__all__ = ["Error", "Result", "Statements", "TreeSearch", "convert", "statements", "__version__"]
__version__ = _kelvoran.VERSION.split()[-1]


def __dir__():
    # What the package offers, not the modules it uses.
    return sorted(__all__)



class Error(Exception):
    """A run that failed: code is the program's exit code (negative), message
    the text the program prints on standard error; reason the system's reason
    ("No such file or directory", "Permission denied", ...) when the failure
    has one (a file that cannot be opened or written), else None; stdout and
    stderr hold the lines the run reported before it failed."""

    def __init__(self, code, message, stdout=(), stderr=()):
        super().__init__(code, message)
        self.code = code
        self.message = message
        self.reason = next((line[len("Reason: "):] for line in message.splitlines()[1:]
                            if line.startswith("Reason: ")), None)
        self.stdout = list(stdout)
        self.stderr = list(stderr)

    def __str__(self):
        return f"{self.message} (exit code {self.code})"


@_dataclasses.dataclass(frozen=True)
class Result:
    """A completed conversion."""

    exit_code: int
    stdout: list  # the lines the run reports on standard output (the library prints no banner)
    stderr: list  # its warnings
    files: list  # paths written, in order
    source_characters: int
    taxa: int
    statement_columns: int  # of the last run (the recoded matrix's for ordered input)
    pooled_columns: object  # int, or None without pooling
    tree: object = None  # with tree=...: a TreeSearch, else None
    # With resampling: [(taxa from 1, frequency %, gc %), ...] as .support.csv lists them, else None
    support: object = None


@_dataclasses.dataclass(frozen=True)
class TreeSearch:
    """The trees that hold the most statement weight (tree=...)."""

    exact: bool
    score: float  # statement weight the best trees hold
    total: float  # weight of every statement
    fit: float  # score / total
    optimal_trees: object  # exact search: the number of optimal trees (an int); heuristic: None
    trees: list  # the best trees written, Newick text
    consensus: str  # their strict consensus, Newick text


@_dataclasses.dataclass(frozen=True, eq=False)
class Statements:
    """The statements of a conversion, one entry per statement column (per
    pooled column with pool=True), in column order: pair_first and
    pair_second share a state, third holds another; weight is 1, the
    fractional weight, or the pooled sum.

    Numbering: every number here counts from 0, as Python indexes. pair_first,
    pair_second and third are rows of taxon_names (0 is the first taxon);
    character is the source character, 0 for the file's first (for ordered
    input the ordered character). The program and the options count
    characters from 1: character c here is character c + 1 of chars=,
    exclude=, ordered=, the CSV header and the console's lists."""

    taxon_names: list
    pair_first: object  # numpy.ndarray of int32
    pair_second: object
    third: object
    character: object
    weight: object  # numpy.ndarray of float64
    stdout: list
    stderr: list

    def __len__(self):
        return len(self.pair_first)


def _cancelling_runs(handler):
    """handler, which also cancels every run under way when it raises."""

    def interrupted(signum, frame):
        try:
            return handler(signum, frame)
        except BaseException:
            _kelvoran.cancel_runs()
            raise

    interrupted.__wrapped__ = handler
    return interrupted


def _watch_ctrl_c():
    # Python runs signal handlers on its main thread only, so a run on another
    # thread cannot see Ctrl-C itself. Python's own SIGINT handler is wrapped
    # so that its KeyboardInterrupt also cancels every run, wherever it is. A
    # handler the host installed before is left alone, and one installed
    # later replaces the wrapper; signal.signal works on the main thread only.
    if (_threading.current_thread() is _threading.main_thread()
            and _signal.getsignal(_signal.SIGINT) is _signal.default_int_handler):
        _signal.signal(_signal.SIGINT, _cancelling_runs(_signal.default_int_handler))


_watch_ctrl_c()


def _finish(outcome):
    if outcome["code"] != 0:
        raise Error(outcome["code"], outcome["message"], outcome["stdout"], outcome["stderr"])
    return outcome


def convert(path, **options):
    """Converts the matrix at path and writes the files asked for; returns a
    Result, raises Error when the run fails.

    Keywords (the program's options; None and False leave them out):"""
    outcome = _finish(_kelvoran.convert(path, options))
    return Result(exit_code=0, stdout=outcome["stdout"], stderr=outcome["stderr"], files=outcome["files"],
                  source_characters=outcome["source_characters"], taxa=outcome["taxa"],
                  statement_columns=outcome["statement_columns"], pooled_columns=outcome["pooled_columns"],
                  tree=TreeSearch(**outcome["tree"]) if outcome["tree"] is not None else None,
                  support=outcome["support"])


def statements(path, **options):
    """The statements convert would write for the same options, as a
    Statements table (see its numbering), without writing any file: formats
    and outdir make no difference. Raises Error when the run fails.

    Keywords (as for convert; None and False leave them out):"""
    outcome = _finish(_kelvoran.statements(path, options))
    return Statements(**{field.name: outcome[field.name] for field in _dataclasses.fields(Statements)})


# Each keyword: what it asks for, as the program's option says it.
_KEYWORD_HELP = {
    "input": 'the input kind: "ib", "iint", "iom", "ium", "idna", "ip" or "imixed" (-ib ...); None: a NEXUS '
             "file's DATATYPE decides, a text file is binary",
    "output": 'how statements are written: "ob" (1 and 0), "om" (the taxa\'s state symbols), "odna", "op"',
    "formats": 'the files to write, among "phy", "nex", "csv" and "tnt" (a str or a tuple); None or (): '
               "PHYLIP unless another output is asked for",
    "unique": "-mus: keep each statement once among those of one character",
    "fractional_weights": "-fw: one fractional weight per character, where a file takes weights",
    "out_row": '-og: add a row "Out" with each column\'s third-taxon symbol',
    "pool": "-pool: merge identical statement columns, summing their weights",
    "recoded_only": "-bin: for ordered input only the recoded binary matrix",
    "outgroup": "-outgroup=NAME: only statements whose third taxon has this taxon's state",
    "outdir": "-outdir=DIR: the folder of the output files, made with its parents when missing; None: the input's",
    "strict": "-strict: PHYLIP and NEXUS files for strict readers, and <input>.names",
    "ordered": '-ordered=LIST: the ordered characters of mixed input (a str such as "1 3-7 ." or a list such '
               'as [1, "3-7"], characters from 1)',
    "chars": "-chars=LIST: convert only these characters (as ordered)",
    "exclude": "-exclude=LIST: leave these characters out (as ordered)",
    "tree": '-tree: search trees; True or "auto", "exact", "heuristic"',
    "replicates": "-replicates=N: heuristic search replicates (None: the program's 20)",
    "max_trees": "-maxtrees=N: best trees kept and written (None: the program's 100)",
    "seed": "-seed=N: the heuristic search's random numbers (None: the program's 1)",
    "ratchet": "-ratchet=N: ratchet iterations per heuristic replicate (None: 2 above 40 taxa, else 0)",
    "bootstrap": "-bootstrap=N: support of the groups from N bootstrap resamplings of the characters (with tree=...)",
    "jackknife": "-jackknife=N: support from N jackknife resamplings (with tree=...)",
    "resample_searches": "-resample-searches=R: searches per resampled matrix above 16 taxa (None: the program's 2)",
    "threads": "-threads=N: threads of the search and resampling (None: the cores the process may use)",
    "svg": "-svg: draw the strict consensus as <input>.svg (with tree=...)",
}


def _keyword_lines():
    lines = []
    for name, default in _kelvoran.KEYWORDS:
        lines.append("        %s=%r\n            %s\n" % (name, default, _KEYWORD_HELP.get(name, "")))
    return "".join(lines)


def _with_keywords(function):
    # The keywords the library takes, shown by help() and inspect, each with
    # its meaning and default in the docstring.
    parameters = [_inspect.Parameter("path", _inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    parameters += [_inspect.Parameter(name, _inspect.Parameter.KEYWORD_ONLY, default=default)
                   for name, default in _kelvoran.KEYWORDS]
    function.__signature__ = _inspect.Signature(parameters)
    function.__doc__ += "\n\n" + _keyword_lines()
    return function


_with_keywords(convert)
_with_keywords(statements)
