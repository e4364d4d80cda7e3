#!/usr/bin/env bash
# Resampling spread over processes by mpirun writes the same bytes and prints
# the same lines as one process without mpirun; a failure ends every process
# with its code and one message.
#
#     same_bytes.sh KELVORAN
#
# Exits 77 (skipped) without mpirun.
set -euo pipefail
kelvoran="$(realpath "$1")"
command -v mpirun >/dev/null 2>&1 || { echo "mpirun not found: skipped"; exit 77; }
# Tests may run as root, which Open MPI refuses unless told.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

# 24 taxa (searched heuristically), 40 characters of states 0 to 2 from a
# fixed linear congruential sequence.
awk 'BEGIN { x = 7; for (t = 0; t < 24; t++) { line = "taxon" t;
     for (c = 0; c < 40; c++) { x = (x * 1103515245 + 12345) % 2147483648; line = line "," int(x / 65536) % 3 }
     print line } }' >"$folder/m.txt"
printf 'a,1,1,1,1\nb,1,1,1,0\nc,0,0,0,1\nd,0,0,0,0\ne,0,0,0,0\n' >"$folder/small.txt"

run() {  # run NAME LAUNCHER... -- ARGUMENTS...
    local name="$1"
    shift
    mkdir -p "$folder/$name"
    cp "$folder/m.txt" "$folder/small.txt" "$folder/$name/"
    (cd "$folder/$name" && "$@" >stdout 2>stderr) || echo "$?" >"$folder/$name/status"
}

for input in m.txt small.txt; do
    for resampling in -bootstrap=13 -jackknife=7; do
        rm -rf "$folder"/one "$folder"/np1 "$folder"/np3
        run one "$kelvoran" "$input" -tree "$resampling" -svg
        run np1 mpirun -np 1 "$kelvoran" "$input" -tree "$resampling" -svg
        run np3 mpirun -np 3 --oversubscribe "$kelvoran" "$input" -tree "$resampling" -svg
        for other in np1 np3; do
            if ! diff -r "$folder/one" "$folder/$other"; then
                echo "FAILED: $input $resampling: mpirun ($other) differs from one process"
                exit 1
            fi
        done
    done
done

# A failure: each process fails; one message, the program's code.
status=0
(cd "$folder" && mpirun -np 2 --oversubscribe "$kelvoran" missing.txt -tree -bootstrap=5 >stdout 2>stderr) || status=$?
if [[ "$status" != 253 ]] || [[ "$(grep -c '^Cannot open input file: missing.txt$' "$folder/stderr")" != 1 ]]; then
    echo "FAILED: a missing input under mpirun: status $status"
    cat "$folder/stderr"
    exit 1
fi
# An output folder that is a file: every process finds it before the work;
# the message once and the program's code.
status=0
: >"$folder/taken"
(cd "$folder" && mpirun -np 2 --oversubscribe "$kelvoran" small.txt -tree -bootstrap=5 -outdir=taken \
    >stdout 2>stderr) || status=$?
if [[ "$status" != 245 ]] || [[ "$(grep -c '^Cannot write output file: taken/small.txt.tre$' "$folder/stderr")" != 1 ]]; then
    echo "FAILED: an unwritable file under mpirun: status $status"
    cat "$folder/stderr"
    exit 1
fi
echo "mpirun -np 1 and -np 3 write the same bytes as one process"
