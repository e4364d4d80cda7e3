#!/usr/bin/env bash
# Runs every command of the README's "Typical analyses" as written, in a copy
# of the sources' examples, so that the README cannot drift from the program:
# each must end with 0, leave the files it promises, and warn of nothing but
# the names it changes and the cells it reads as missing. The Python lines run where the module is built.
# Usage: typical_analyses.sh PROGRAM SOURCE_DIR PYTHON_MODULE_DIR
set -euo pipefail
program="$1" source="$2" python_dir="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$source/examples" "$work/examples"
cd "$work"

section="$(sed -n '/^## Typical analyses$/,/^## /p' "$source/README.md")"
mapfile -t commands < <(grep '^    kelvoran ' <<<"$section" | sed 's/^    //')
((${#commands[@]} >= 6)) || { echo "FAILED: only ${#commands[@]} commands found in the README"; exit 1; }
for command in "${commands[@]}"; do
    read -ra words <<<"$command"
    if ! "$program" "${words[@]:1}" >out.txt 2>err.txt; then
        echo "FAILED: $command"; cat out.txt err.txt; exit 1
    fi
    if grep -Ev '^Warning: (taxon name changed for output: |[0-9]+ cells read as missing: )' err.txt | grep -q .; then
        echo "FAILED: $command warns:"; cat err.txt; exit 1
    fi
    echo "ran: $command"
done
for promised in examples/amphibians.nex.tre examples/amphibians.nex.con.tre examples/amphibians.nex.fit.csv \
    examples/amphibians.nex.nex examples/amphibians.nex.tnt examples/amphibians.nex.weights \
    examples/limbs_ordered.txt.bin examples/rbcl_fragment.txt.tre; do
    [[ -s "$promised" ]] || { echo "FAILED: $promised not written"; exit 1; }
done

if [[ -d "$python_dir/kelvoran" ]]; then
    # shellcheck disable=SC2016  # the backquotes are the README's, not the shell's
    sed -n '/^```python$/,/^```$/p' <<<"$section" | sed '1d;$d' >typical.py
    [[ -s typical.py ]] || { echo "FAILED: no Python lines in the README"; exit 1; }
    PYTHONPATH="$python_dir" /usr/bin/python3 typical.py >/dev/null
    echo "ran: the Python lines"
fi
echo "every typical analysis of the README runs"
