"""TNT and PHYLIP files for bench/compare_binaries.py.

TNT: xread with an optional title, the dimensions and the taxa's rows (cells
with or without blanks, a row running on over lines) or `&` blocks that may
leave a taxon out; `[01]` polymorphic cells, `?`, `-`, lower-case state
letters; mxram, taxname and nstates before xread (now and then an nstates
too small for the states); ccode after the matrix (ordered, unordered,
inactive, active, weights; now and then a character beyond the matrix),
cnames, a command the reader skips, proc/;.

PHYLIP: sequential or interleaved rows, strict 10-character names or
relaxed ones, blanks among the cells, `.` for the first taxon's state, `?`,
`-` and the kind's unknown symbol."""
from dataclasses import dataclass

from compare_inputs import AMINO_ACIDS, InputFile, file_cell, interleaved_blocks

FAMILY_OF_KIND = {"-idna": "dna", "-ip": "prot"}
UNKNOWN = {"dna": "N", "prot": "X", "num": "?"}


def family(rng, kind):
    """DNA, protein or numbers; without a kind the file's cells decide, so
    any of them."""
    if kind == "":
        return rng.choice(["num", "num", "dna", "prot"])
    return FAMILY_OF_KIND.get(kind, "num")


def states_of(kind, cells, letters=""):
    """The states of the cells: nucleotides, amino acids, or digits (0 and 1
    for binary input) and the letters given."""
    if cells != "num":
        return {"dna": "ACGT", "prot": AMINO_ACIDS}[cells]
    return "01" if kind in ("", "-ib") else "0123" + letters


def tnt_state(cell):
    """TNT's number for a state symbol: 0-9, then A-V (either case) for 10-31."""
    return int(cell) if cell.isdigit() else 10 + ord(cell.upper()) - ord("A")


@dataclass
class TntStyle:
    cells: str  # "num", "dna" or "prot"
    states: str
    polymorphic: bool
    lower: bool
    blocks: bool
    spaced: bool  # blanks between cells
    run_on: bool  # a row continued on the next line


def tnt_style(rng, kind):
    cells = family(rng, kind)
    letters = "AB" if rng.random() < 0.3 else ""  # TNT's states 10 and 11
    return TntStyle(cells, states_of(kind, cells, letters), rng.random() < 0.4, rng.random() < 0.3,
                    rng.random() < 0.35, rng.random() < 0.3, rng.random() < 0.2)


def tnt_cell(rng, style):
    roll = rng.random()
    if roll < 0.08:
        return "?"
    if roll < 0.12:
        return "-"
    if style.polymorphic and roll < 0.18:
        return "[" + "".join(rng.sample(style.states, rng.randint(1, 2))) + "]"
    cell = rng.choice(style.states)
    return cell.lower() if style.lower and rng.random() < 0.4 else cell


def highest_state(rows):
    states = [tnt_state(c) for row in rows for cell in row for c in cell if c.isalnum()]
    return max(states, default=0)


def tnt_preamble(rng, style, rows, kind_in_blocks):
    """Commands before xread; a DNA or protein file says its kind here when
    its blocks do not."""
    commands = []
    if rng.random() < 0.3:
        commands.append("mxram %d;" % rng.choice([16, 64, 200]))
    if style.cells != "num" and (not kind_in_blocks or rng.random() < 0.3):
        commands.append("nstates %s;" % style.cells)
    elif style.cells == "num" and rng.random() < 0.4:
        highest = highest_state(rows)
        too_few = highest > 0 and rng.random() < 0.08
        commands.append("nstates %d;" % (highest if too_few else min(32, highest + 1 + rng.randint(0, 3))))
    if rng.random() < 0.2:
        commands.append("taxname=;")
    rng.shuffle(commands)
    return "".join(command + "\n" for command in commands)


def tnt_cells(cells, style):
    return (" " if style.spaced else "").join(cells)


def tnt_rows(rng, names, rows, style):
    text = ""
    for name, row in zip(names, rows):
        split = rng.randint(1, len(row) - 1) if style.run_on and len(row) > 1 else len(row)
        text += name + rng.choice([" ", "  ", "\t"]) + tnt_cells(row[:split], style) + "\n"
        if split < len(row):
            text += tnt_cells(row[split:], style) + "\n"
    return text


def block_members(rng, taxa, blocks):
    """The taxa each block lists: now and then one left out, each in one block
    at least."""
    leave_out = rng.random() < 0.4
    members = [{t for t in range(taxa) if not leave_out or rng.random() > 0.15} for _ in blocks]
    for t in range(taxa):
        if not any(t in listed for listed in members):
            rng.choice(members).add(t)
    return [sorted(listed) for listed in members]


def tnt_blocks(rng, names, rows, style, kind_in_blocks, characters):
    blocks = interleaved_blocks(rng, characters)
    header = {"num": "&[num]", "dna": "&[dna]", "prot": "&[prot]"}[style.cells] if kind_in_blocks else "&"
    text = ""
    for (start, end), listed in zip(blocks, block_members(rng, len(names), blocks)):
        text += header.replace("&", rng.choice(["&", "& "])) + "\n"
        text += "".join(names[t] + " " + tnt_cells(rows[t][start:end], style) + "\n" for t in listed)
    return text


def ccode_item(rng, characters):
    last = characters - 1 + (rng.random() < 0.05)  # now and then beyond the matrix
    roll = rng.random()
    if roll < 0.15:
        return "."
    first = rng.randint(0, last)
    return "%d.%d" % (first, rng.randint(first, last)) if roll < 0.4 else str(first)


def ccode_command(rng, characters):
    """Types and exclusions as TNT writes them: a sign, then the characters it
    applies to, numbered from 0."""
    tokens = []
    for _ in range(rng.randint(1, 3)):
        tokens.append(rng.choice("+-[]") + ccode_item(rng, characters))
        tokens += [ccode_item(rng, characters) for _ in range(rng.randint(0, 1))]
    if rng.random() < 0.15:
        tokens.append("/%d %s" % (rng.randint(1, 5), ccode_item(rng, characters)))
    return "ccode " + " ".join(tokens) + ";\n"


def tnt_epilogue(rng, style, characters):
    text = ""
    if style.cells == "num" and rng.random() < 0.5:
        text += "".join(ccode_command(rng, characters) for _ in range(rng.randint(1, 2)))
    if rng.random() < 0.15:
        text += "cnames\n{0 first absent present;\n;\n"
    if rng.random() < 0.1:
        text += "hold 10;\n"  # skipped with a warning
    if rng.random() < 0.8:
        text += "proc/;\n"
    return text


def any_cell(rows, test):
    return any(test(cell) for row in rows for cell in row)


def tnt_features(text, style, rows):
    found = {
        "title": "xread\n'" in text,
        "blocks": style.blocks,
        "blanks between cells": style.spaced,
        "run-on rows": style.run_on,
        "polymorphic [..]": any_cell(rows, lambda cell: cell.startswith("[")),
        "lower-case states": any_cell(rows, str.islower),
        "nstates": "nstates" in text,
        "ccode": "ccode" in text,
        "ccode weights": any(line.startswith("ccode") and "/" in line for line in text.splitlines()),
        "cnames": "cnames" in text,
        "proc/;": "proc/;" in text,
        "DNA": style.cells == "dna",
        "protein": style.cells == "prot",
    }
    return {name for name, present in found.items() if present}


def tnt_file(rng, kind, names, characters):
    names = [name.replace(" ", "_") for name in names]
    style = tnt_style(rng, kind)
    rows = [[tnt_cell(rng, style) for _ in range(characters)] for _ in names]
    kind_in_blocks = style.blocks and (style.cells == "num" or rng.random() < 0.6)
    title = rng.choice(["", "", "'Random matrix'\n", "'A title\nover two lines'\n"])
    if style.blocks:
        body = tnt_blocks(rng, names, rows, style, kind_in_blocks, characters)
    else:
        body = tnt_rows(rng, names, rows, style)
    text = tnt_preamble(rng, style, rows, kind_in_blocks) + "xread\n" + title + "%d %d\n" % (characters, len(names))
    text += body + ";\n" + tnt_epilogue(rng, style, characters)
    return InputFile("m.tnt", text, "TNT", names, characters, [], tnt_features(text, style, rows))


def phylip_cell(rng, kind, cells, states, first_row):
    roll = rng.random()
    if roll < 0.06:
        return "?"
    if roll < 0.1:
        return "-"
    if roll < 0.13:
        return UNKNOWN[cells]
    if roll < 0.18 and not first_row:
        return "."
    if cells == "dna" and kind == "-idna":
        return file_cell(rng, kind).lower() if roll < 0.25 else file_cell(rng, kind)
    return rng.choice(states)


def phylip_label(rng, name, strict):
    return name[:10].ljust(10) if strict else name.replace(" ", "_") + " " * rng.randint(1, 2)


def phylip_cells(cells, group):
    """The cells with a blank after every `group` of them (none when 0)."""
    if not group:
        return "".join(cells)
    return " ".join("".join(cells[at:at + group]) for at in range(0, len(cells), group))


def phylip_rows(rng, labels, rows, group):
    text = ""
    run_on = rng.random() < 0.25
    for label, row in zip(labels, rows):
        split = rng.randint(1, len(row) - 1) if run_on and len(row) > 1 else len(row)
        text += label + phylip_cells(row[:split], group) + "\n"
        text += phylip_cells(row[split:], group) + "\n" if split < len(row) else ""
    return text


def phylip_pages(rng, labels, rows, group, blocks):
    blank = "\n" if rng.random() < 0.8 else ""
    pages = []
    for number, (start, end) in enumerate(blocks):
        pages.append("".join((label if number == 0 else "") + phylip_cells(row[start:end], group) + "\n"
                             for label, row in zip(labels, rows)))
    return blank.join(pages)


def phylip_features(cells, strict, group, rows):
    found = {
        "strict names": strict,
        "relaxed names": not strict,
        "DNA": cells == "dna",
        "protein": cells == "prot",
        "digits": cells == "num",
        "blanks among cells": group > 0,
        "'.' cells": any_cell(rows, lambda cell: cell == "."),
        "lower-case cells": any_cell(rows, str.islower),
    }
    return {name for name, present in found.items() if present}


def phylip_file(rng, kind, names, characters):
    cells = family(rng, kind)
    states = states_of(kind, cells)  # a PHYLIP file's states are digits, not letters
    rows = [[phylip_cell(rng, kind, cells, states, t == 0) for _ in range(characters)] for t in range(len(names))]
    strict = rng.random() < 0.5
    labels = [phylip_label(rng, name, strict) for name in names]
    group = rng.choice([0, 0, 1, 3, 5, 10])
    blocks = interleaved_blocks(rng, characters) if rng.random() < 0.4 else [(0, characters)]
    header = rng.choice(["%d %d\n", " %d %d\n", "%d  %d\n"]) % (len(names), characters)
    if len(blocks) > 1:
        text, layout = header + phylip_pages(rng, labels, rows, group, blocks), "interleaved"
    else:
        text, layout = header + phylip_rows(rng, labels, rows, group), "sequential"
    taxa = [label.strip() for label in labels]
    features = phylip_features(cells, strict, group, rows)
    return InputFile("m.phy", text, "PHYLIP " + layout, taxa, characters, [], features)
