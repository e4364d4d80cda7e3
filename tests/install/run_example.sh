#!/usr/bin/env bash
# The example program converts a matrix into a folder, writing the same files
# as the program with the same options.
# Usage: run_example.sh EXAMPLE PROGRAM MATRIX
set -euo pipefail
example="$1" program="$2" matrix="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/example" "$work/program"
cp "$matrix" "$work/input.txt"

"$example" "$work/input.txt" "$work/example" >"$work/example.out"
grep -q "^wrote $work/example/input.txt.nex\$" "$work/example.out" || { cat "$work/example.out"; exit 1; }
"$program" "$work/input.txt" -phy -nex -outdir="$work/program" >/dev/null
diff -r "$work/example" "$work/program"
[[ -f "$work/example/input.txt.phy" ]]
echo "the example wrote the program's files"
