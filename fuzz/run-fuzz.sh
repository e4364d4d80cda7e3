#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and runs each for the given number of
# seconds (default 30), after replaying the saved regression inputs.
#
# Usage: fuzz/run-fuzz.sh [seconds] [build folder]
# Environment:
#   FUZZ_TARGETS      targets to run (default "read_matrix convert nexus_reader")
#   FUZZ_ASAN         ON (default) for AddressSanitizer + UBSan, OFF for UBSan
#                     alone, which runs several times faster
#   FUZZ_EXTRA_ARGS   further libFuzzer flags, e.g. "-jobs=2"
# The growing corpus is kept in <build folder>/corpus-<target>, seeded from
# fuzz/corpus/<target>; findings land in <build folder>/findings-<target>.
# Exits non-zero on the first finding.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-30}"
build="${2:-$here/../build-fuzz}"
targets="${FUZZ_TARGETS:-read_matrix convert nexus_reader}"

CXX="${FUZZ_CXX:-clang++}" cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DKELVORAN_FUZZ_ASAN="${FUZZ_ASAN:-ON}" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# The targets write a scratch file per input: keep that off the disk.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

for target in $targets; do
    binary="$build/${target}_fuzzer"
    if compgen -G "$here/regressions/$target/*" >/dev/null; then
        "$binary" -runs=0 "$here/regressions/$target"/*
    fi
    corpus="$build/corpus-$target"
    findings="$build/findings-$target"
    mkdir -p "$corpus" "$findings"
    # shellcheck disable=SC2086
    "$binary" -max_len=4096 -timeout=20 -rss_limit_mb=2560 -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/" ${FUZZ_EXTRA_ARGS:-} "$corpus" "$here/corpus/$target"
done
