"""Random input files for bench/compare_binaries.py: semicolon text matrices,
NEXUS, TNT and PHYLIP files in the shapes the readers accept, and now and
then a file altered after it was written (a line dropped or repeated, the
file cut short, a stray symbol, a number off by one), so the readers' error
paths are compared as well as their matrices."""
import re
from dataclasses import dataclass, field

DNA = "ACGTURYSWKMBDHVN-?"
PROTEIN = "ACDEFGHIKLMNPQRSTVWY?-"
AMINO_ACIDS = "ACDEFGHIKLMNPQRSTVWY"
ALTERATIONS = ("a line dropped", "a line repeated", "cut short", "a stray symbol", "a number off by one")


@dataclass
class InputFile:
    name: str  # the file name, the first argument of the command line
    text: str
    kind: str  # the input kind the coverage report counts
    taxa: list  # the taxon names as the file gives them (for -outgroup=)
    characters: int
    sets: list = field(default_factory=list)  # NEXUS CHARSET names (for character lists)
    features: set = field(default_factory=set)  # what the file holds, for the coverage report


def random_cell(rng, kind):
    """A text matrix field of the input kind."""
    if kind in ("-idna",):
        return rng.choice(DNA)
    if kind == "-ip":
        return rng.choice(PROTEIN)
    if kind == "-iint":
        return rng.choice(["0", "1", "2", "12", "25", "?", "-1"])
    if kind in ("-iom", "-ium", "-imixed"):
        return rng.choice("0123?")
    return rng.choice("01?")


def file_cell(rng, kind):
    """A DNA or protein cell for a NEXUS, TNT or PHYLIP file: U, which their
    DNA does not declare, only now and then (text files take it)."""
    cell = random_cell(rng, kind)
    return "T" if cell == "U" and rng.random() < 0.9 else cell


def random_list(rng, characters, names=()):
    """A character list as -chars, -exclude, -ordered and NEXUS sets write it."""
    items = []
    for _ in range(rng.randint(1, 3)):
        roll = rng.random()
        first = rng.randint(1, characters + (rng.random() < 0.1))
        if roll < 0.4:
            items.append(str(first))
        elif roll < 0.6:
            items.append("%d-%d" % (first, rng.randint(first, max(first, characters))))
        elif roll < 0.7:
            items.append("%d-.\\%d" % (first, rng.randint(1, 3)))
        elif roll < 0.8:
            items.append("%d-%d\\%d" % (first, rng.randint(first, max(first, characters)), rng.randint(1, 3)))
        elif roll < 0.85:
            items.append(".")
        elif roll < 0.9 and names:
            items.append(rng.choice(names))
        elif roll < 0.95:
            items.append(rng.choice(["0", "x", "3-1", "2\\0", "ALL"]))
        else:
            items.append(str(rng.randint(1, characters)))
    return items


def random_taxa(rng, tree):
    if tree and rng.random() < 0.5:
        return rng.randint(21, 30)
    return rng.randint(0, 9) if rng.random() < 0.1 else rng.randint(3, 9)


def text_file(rng, kind, names, characters):
    cells = [[random_cell(rng, kind) for _ in range(characters)] for _ in names]
    lines = [name + "," + ",".join(row) for name, row in zip(names, cells)]
    features = set()
    if names and rng.random() < 0.2:
        lines.append("Out," + rng.choice(names))
        features.add("Out line")
    line_end = "\r\n" if rng.random() < 0.2 else "\n"
    if line_end == "\r\n":
        features.add("CR LF")
    return InputFile("m.txt", line_end.join(lines) + "\n", "text", names, characters, [], features)


def alter(rng, text):
    """The file with one slip a hand or a program might make; returns it and
    what was done."""
    how = rng.choice(ALTERATIONS)
    lines = text.split("\n")
    if how == "a line dropped":
        del lines[rng.randrange(len(lines))]
    elif how == "a line repeated":
        at = rng.randrange(len(lines))
        lines.insert(at, lines[at])
    elif how == "cut short":
        return text[:rng.randrange(len(text))], how
    elif how == "a stray symbol":
        at = rng.randrange(len(text) + 1)
        return text[:at] + rng.choice("Z%(}[&;'.") + text[at:], how
    else:
        numbers = list(re.finditer(r"\d+", text))[:4]
        if numbers:
            number = rng.choice(numbers)
            changed = str(max(0, int(number.group()) + rng.choice([-1, 1])))
            return text[:number.start()] + changed + text[number.end():], how
    return "\n".join(lines), how


def interleaved_blocks(rng, characters):
    """Column ranges of two or more blocks (one when there is one character)."""
    width = rng.randint(1, max(1, characters - 1))
    return [(start, min(start + width, characters)) for start in range(0, characters, width)]
