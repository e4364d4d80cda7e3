"""Three-item statement matrices from taxon-by-character matrices.

    import kelvoran
    result = kelvoran.convert("matrix.txt", formats=("phy", "nex"), outdir="out")
    print(result.files, result.statement_columns)
    table = kelvoran.statements("matrix.txt", pool=True)
    print(table.pair_first, table.third, table.weight, table.taxon_names)

Both functions take the program's options as keywords:

    input               None (a NEXUS file's DATATYPE, else binary), "ib", "iint",
                        "iom", "ium", "idna", "ip" or "imixed"
    output              "ob", "om", "odna" or "op"
    formats             files to write, among "phy", "nex", "csv" and "tnt";
                        None: PHYLIP unless another output is asked for
    unique              -mus: unique statements per source character only
    fractional_weights  -fw
    out_row             -og: an "Out" row of the outgroup's states
    pool                -pool: identical statement columns merged, weights summed
    recoded_only        -bin: ordered input, only the recoded binary matrix
    outgroup            -outgroup=NAME
    outdir              -outdir=DIR: folder of the output files
    ordered             -ordered=: the ordered characters of mixed input
    chars               -chars=: only these characters
    exclude             -exclude=: not these characters
                        (a str such as "1 3-7 ." or a list such as [1, "3-7"])
    tree                -tree: True or "auto", "exact", "heuristic"
    replicates          -replicates=N (None: the program's default)
    max_trees           -maxtrees=N (None: the program's default)
    seed                -seed=N (None: the program's default)
    bootstrap           -bootstrap=N: support from N bootstrap resamplings (with tree=...)
    jackknife           -jackknife=N: support from N jackknife resamplings (with tree=...)
    resample_searches   -resample-searches=R (None: the program's default, 2)
    threads             -threads=N (None: the cores the process may use)
    svg                 -svg: the strict consensus drawn as <input>.svg (with tree=...)
    strict              -strict: PHYLIP and NEXUS files for strict readers

convert's result holds, with tree=..., the search's best score, total, fit,
number of optimal trees (exact search), trees and consensus as Newick text;
with bootstrap=... or jackknife=..., support lists every group seen in at
least 5 % of the replicates as (taxa numbered from 1, frequency, gc), the
rows of the .support.csv file.

A failed run raises kelvoran.Error with the program's exit code and message.
The interpreter's lock is released while a run works; Ctrl-C stops it (the
file being written is removed, an earlier file of that name stays) and
raises KeyboardInterrupt.
"""

import dataclasses
import inspect

from . import _kelvoran

__all__ = ["Error", "Result", "Statements", "TreeSearch", "convert", "statements", "__version__"]
__version__ = _kelvoran.VERSION.split()[-1]


class Error(Exception):
    """A run that failed: code is the program's exit code (negative), message
    the text the program prints on standard error; stdout and stderr hold the
    lines the run reported before it failed."""

    def __init__(self, code, message, stdout=(), stderr=()):
        super().__init__(code, message)
        self.code = code
        self.message = message
        self.stdout = list(stdout)
        self.stderr = list(stderr)

    def __str__(self):
        return f"{self.message} (exit code {self.code})"


@dataclasses.dataclass(frozen=True)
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


@dataclasses.dataclass(frozen=True)
class TreeSearch:
    """The trees that hold the most statement weight (tree=...)."""

    exact: bool
    score: float  # statement weight the best trees hold
    total: float  # weight of every statement
    fit: float  # score / total
    optimal_trees: object  # exact search: the number of optimal trees (an int); heuristic: None
    trees: list  # the best trees written, Newick text
    consensus: str  # their strict consensus, Newick text


@dataclasses.dataclass(frozen=True, eq=False)
class Statements:
    """The statements of a conversion, one entry per statement column (per
    pooled column with pool=True), in column order: pair_first and
    pair_second share a state, third holds another; taxa are rows of
    taxon_names, from 0. character is the source character (from 0; for
    ordered input the ordered character). weight is 1, the fractional weight,
    or the pooled sum."""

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


def _finish(outcome):
    if outcome["code"] != 0:
        raise Error(outcome["code"], outcome["message"], outcome["stdout"], outcome["stderr"])
    return outcome


def convert(path, **options):
    """Converts the matrix at path and writes the files asked for."""
    outcome = _finish(_kelvoran.convert(path, options))
    return Result(exit_code=0, stdout=outcome["stdout"], stderr=outcome["stderr"], files=outcome["files"],
                  source_characters=outcome["source_characters"], taxa=outcome["taxa"],
                  statement_columns=outcome["statement_columns"], pooled_columns=outcome["pooled_columns"],
                  tree=TreeSearch(**outcome["tree"]) if outcome["tree"] is not None else None,
                  support=outcome["support"])


def statements(path, **options):
    """The statements convert would write for the same options, without
    writing any file (formats and outdir make no difference)."""
    outcome = _finish(_kelvoran.statements(path, options))
    return Statements(**{field.name: outcome[field.name] for field in dataclasses.fields(Statements)})


def _with_keywords(function):
    # The keywords the library takes, shown by help() and inspect.
    parameters = [inspect.Parameter("path", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    parameters += [inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY, default=default)
                   for name, default in _kelvoran.KEYWORDS]
    function.__signature__ = inspect.Signature(parameters)
    return function


_with_keywords(convert)
_with_keywords(statements)
