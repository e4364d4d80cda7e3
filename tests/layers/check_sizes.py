#!/usr/bin/env python3
"""Lists the product's functions over 70 lines and files over 600 lines.

    tests/layers/check_sizes.py [ROOT] [--skip PATH ...]

A function is counted from the line of its opening brace to the line of its
closing one, found by matching braces at the top level of a namespace or
class (string and character literals and comments are skipped). Tables of
data (a brace that opens an initializer, after "=" or "{{") are not
functions. Exit status 1 when something is over.
"""
import pathlib
import re
import sys

FOLDERS = ["core", "input", "statements", "output", "search", "converter", "cli", "python"]
MAX_FUNCTION = 70
MAX_FILE = 600


def code_only(text):
    """The text with comments and literals blanked, line ends kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            raw = c == '"' and i > 0 and text[i - 1] == "R"
            if raw:
                m = re.match(r'"([^(]*)\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) + len(m.group(1)) + 2
            else:
                end = i + 1
                while end < n and text[end] != c:
                    end += 2 if text[end] == "\\" else 1
                end += 1
            out.append(" " + "\n" * text.count("\n", i, end))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def long_functions(path):
    code = code_only(path.read_text(errors="replace"))
    faults = []
    depth = 0
    stack = []  # (line, is_function, depth)
    line = 1
    for i, c in enumerate(code):
        if c == "\n":
            line += 1
        elif c == "{":
            before = code[max(0, i - 200):i].rstrip()
            is_body = before.endswith(")") or before.endswith("const") or before.endswith("override") or \
                before.endswith("noexcept") or re.search(r"\)\s*->\s*[\w:<>, ]+$", before) is not None
            inside_function = any(f for _, f, _ in stack)
            stack.append((line, is_body and not inside_function, depth))
            depth += 1
        elif c == "}":
            depth -= 1
            if stack:
                start, is_function, _ = stack.pop()
                if is_function and line - start + 1 > MAX_FUNCTION:
                    faults.append(f"{path}:{start}: function of {line - start + 1} lines")
    return faults


def main():
    args = sys.argv[1:]
    skip = set()
    if "--skip" in args:
        at = args.index("--skip")
        skip = set(args[at + 1:])
        args = args[:at]
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parents[2])
    faults = []
    for folder in FOLDERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in {".h", ".cpp"} or str(source.relative_to(root)) in skip:
                continue
            lines = source.read_text(errors="replace").count("\n")
            if lines > MAX_FILE:
                faults.append(f"{source.relative_to(root)}: file of {lines} lines")
            faults += [f.replace(str(root) + "/", "") for f in long_functions(source)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
