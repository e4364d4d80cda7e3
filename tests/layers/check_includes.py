#!/usr/bin/env python3
"""Fails when a project include points from a lower layer to a higher one.

Layers, from the ground up: core/ (the shared vocabulary and the public
header, core/kelvoran.h), then input/, statements/, output/ and search/ (each
sees core/ and itself only), converter/ (the library's driver), cli/ (the
program). A file may include its own layer and those below it. The example
programs and the Python module use the library as any user would: through the
public header as installed, <kelvoran/kelvoran.h>, which the project itself
never includes by that name.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
STAGES = {"input", "statements", "output", "search"}
ALLOWED = {
    "include": set(),
    "core": {"core"},
    "converter": {"core", "converter"} | STAGES,
    "cli": {"core", "converter", "cli"} | STAGES,
}
for stage in STAGES:
    ALLOWED[stage] = {"core", stage}
for user in ("examples", "python"):
    ALLOWED[user] = {"include"}

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def layer_of_include(path: str) -> str:
    first = path.split("/", 1)[0]
    # <kelvoran/kelvoran.h> is the public header as installed: core/kelvoran.h.
    return "include" if first == "kelvoran" else first


def main() -> int:
    faults = []
    for layer, allowed in ALLOWED.items():
        folder = ROOT / layer
        if not folder.is_dir():
            continue
        for source in sorted(folder.rglob("*")):
            if source.suffix not in {".h", ".cpp"}:
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = layer_of_include(match.group(1))
                if target in ALLOWED and target not in allowed:
                    faults.append(f"{source.relative_to(ROOT)}:{number}: {layer}/ includes {match.group(1)}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
