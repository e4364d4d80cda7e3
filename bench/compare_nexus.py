"""NEXUS files for bench/compare_binaries.py: standard, DNA or protein
matrices with the FORMAT words the reader takes (SYMBOLS, MISSING, GAP,
MATCHCHAR, INTERLEAVE, RESPECTCASE), polymorphic (..) and uncertain {..}
cells, and SETS, ASSUMPTIONS and PAUP blocks with sets, types and
exclusions."""
from dataclasses import dataclass

from compare_inputs import AMINO_ACIDS, InputFile, file_cell, interleaved_blocks, random_list

# Standard SYMBOLS: the FORMAT text, the states in their order, RESPECTCASE.
STANDARD_SYMBOLS = [(' symbols="0123"', "0123", False)] * 3 + [
    (' symbols="0 1 2 3"', "0123", False),
    (' symbols="0 1 2 A B"', "012AB", False),
    ("", "0123", False),  # the digits 0-9 without SYMBOLS
    (' symbols="0 1 A a"', "01Aa", True),
]
OTHER_MISSING = {"standard": "x", "dna": "N", "protein": "X"}


@dataclass
class NexusStyle:
    datatype: str
    symbols: str = ""
    states: str = "ACGT"
    respectcase: bool = False
    missing: str = "?"
    gap: bool = True  # GAP=- declared
    matchchar: bool = False
    set_cells: bool = False  # polymorphic and uncertain cells
    lower: bool = False  # lower-case cells where the symbols are capitals
    interleave: bool = False


def nexus_style(rng, kind):
    datatype = {"-idna": "dna", "-ip": "protein"}.get(kind, "standard")
    style = NexusStyle(datatype)
    if datatype == "standard":
        style.symbols, style.states, style.respectcase = rng.choice(STANDARD_SYMBOLS)
        if kind in ("", "-ib"):
            style.states = style.states[:2]
    elif datatype == "protein":
        style.states = AMINO_ACIDS
    style.missing = rng.choice(["?", "?", "?", OTHER_MISSING[datatype]])
    style.gap = rng.random() < 0.95
    style.matchchar = rng.random() < 0.2
    style.set_cells = rng.random() < 0.35
    style.lower = not style.respectcase and rng.random() < 0.2
    style.interleave = rng.random() < 0.25
    return style


def state_set(rng, style):
    """A polymorphic (..) or uncertain {..} cell of two or three states."""
    states = rng.sample(style.states, min(len(style.states), rng.randint(2, 3)))
    brackets = rng.choice(["()", "{}"])
    return brackets[0] + rng.choice(["", " ", ","]).join(states) + brackets[1]


def nexus_cell(rng, kind, style):
    if style.set_cells and rng.random() < 0.12:
        return state_set(rng, style)
    roll = rng.random()
    if style.datatype != "standard":
        cell = file_cell(rng, kind)
    elif roll < 0.1:
        cell = "?"
    elif roll < 0.14:
        cell = "-"
    else:
        cell = rng.choice(style.states)
    if cell == "?":
        return style.missing
    return cell.lower() if style.lower and rng.random() < 0.3 else cell


def with_matchchar(rng, rows):
    """Rows after the first with '.' for some cells equal to the first row's."""
    first = rows[0]
    return [first] + [[("." if cell == above and len(cell) == 1 and rng.random() < 0.5 else cell)
                       for cell, above in zip(row, first)] for row in rows[1:]]


def format_command(style):
    words = ["datatype=" + style.datatype + style.symbols]
    words += ["respectcase"] if style.respectcase else []
    words.append("missing=" + style.missing)
    words += ["gap=-"] if style.gap else []
    words += ["matchchar=."] if style.matchchar else []
    words += ["interleave"] if style.interleave else []
    return "format %s;\n" % " ".join(words)


def matrix_text(rng, names, rows, style, characters):
    blocks = interleaved_blocks(rng, characters) if style.interleave else [(0, characters)]
    return "\n".join("".join("'%s' %s\n" % (name, "".join(row[start:end])) for name, row in zip(names, rows))
                     for start, end in blocks)


def nexus_assumptions(rng, characters):
    """SETS, ASSUMPTIONS and PAUP blocks with sets, types and exclusions."""
    text = ""
    sets = []
    if rng.random() < 0.4:
        sets = ["skull", "Limbs"]
        text += "begin sets;\n" + "".join(
            "charset %s = %s;\n" % (name, " ".join(random_list(rng, characters))) for name in sets) + "end;\n"
    commands = []
    if rng.random() < 0.5:
        commands.append("typeset * default = ord: %s;" % " ".join(random_list(rng, characters, sets)))
    if rng.random() < 0.3:
        commands.append("ctype unord: %s;" % " ".join(random_list(rng, characters, sets)))
    if rng.random() < 0.2:
        commands.append("options deftype=%s;" % rng.choice(["ord", "unord"]))
    if rng.random() < 0.4:
        commands.append("exset * gone = %s;" % " ".join(random_list(rng, characters, sets)))
    if commands:
        text += "begin assumptions;\n" + "\n".join(commands) + "\nend;\n"
    if rng.random() < 0.15:
        text += "begin paup;\nexclude %s;\nend;\n" % " ".join(random_list(rng, characters))
    return text, sets


def style_features(style, rows):
    cells = [cell for row in rows for cell in row]
    found = {
        "polymorphic (..)": any(cell.startswith("(") for cell in cells),
        "uncertain {..}": any(cell.startswith("{") for cell in cells),
        "gaps": "-" in cells,
        "lower-case cells": any(cell.islower() for cell in cells),
        "matchchar": style.matchchar, "interleave": style.interleave, "respectcase": style.respectcase,
        "missing=" + style.missing: True, "letter symbols": "A" in style.states and style.datatype == "standard",
        "no gap=-": not style.gap,
    }
    return {name for name, present in found.items() if present}


def nexus_file(rng, kind, names, characters):
    style = nexus_style(rng, kind)
    rows = [[nexus_cell(rng, kind, style) for _ in range(characters)] for _ in names]
    if style.matchchar and rows:
        rows = with_matchchar(rng, rows)
    text = "#NEXUS\nbegin data;\ndimensions ntax=%d nchar=%d;\n%smatrix\n%s;\nend;\n" % (
        len(names), characters, format_command(style), matrix_text(rng, names, rows, style, characters))
    assumptions, sets = nexus_assumptions(rng, characters) if style.datatype == "standard" else ("", [])
    features = style_features(style, rows) | ({"assumptions"} if assumptions else set())
    set_cells = features & {"polymorphic (..)", "uncertain {..}"}
    kind_label = "NEXUS with set cells" if set_cells else "NEXUS"
    return InputFile("m.nex", text + assumptions, kind_label, names, characters, sets, features)
