#!/usr/bin/env bash
# Builds kelvoran and runs every test, in stages: the release build and its
# suite, the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then, where clang++ can link libFuzzer, a short
# run of each fuzz target (its output in build-fuzz/fuzz-TARGET.log). Every
# stage runs even when an earlier one failed; the last line is the verdict,
# "tests: N passed, N failed" (N counting stages), and the exit status is
# non-zero when any stage failed.
#
# KELVORAN_TEST_STAGES limits the stages: any of "release sanitize fuzz"
# (default all of them).
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"
stages="${KELVORAN_TEST_STAGES:-release sanitize fuzz}"
source tests/support/test_stages.sh

# What some tests compare against or read our files back with: the NEXUS Class
# Library (the reference for our NEXUS reader), IQ-TREE, DendroPy, for the
# -strict files MrBayes, Biopython and PHYLIP (mix, pars), for the tree files
# R's ape and RAxML (the search benchmark's peer), for the support files'
# picture rsvg-convert and for spreading replicates over processes Open MPI; and what the Python module
# is built with (pybind11) and returns (numpy arrays), for Debian's
# /usr/bin/python3. Installed where apt-get can; the tests that need them are
# skipped where it cannot.
missing=()
[[ -e /usr/include/ncl/ncl.h ]] || missing+=(libncl-dev)
command -v iqtree2 >/dev/null 2>&1 || missing+=(iqtree)
/usr/bin/python3 -c "import dendropy" >/dev/null 2>&1 || missing+=(python3-dendropy)
[[ -e /usr/lib/cmake/pybind11/pybind11Config.cmake ]] || missing+=(pybind11-dev python3-pybind11)
compgen -G '/usr/include/python3*/Python.h' >/dev/null || missing+=(python3-dev)
/usr/bin/python3 -c "import numpy" >/dev/null 2>&1 || missing+=(python3-numpy)
/usr/bin/python3 -c "import Bio" >/dev/null 2>&1 || missing+=(python3-biopython)
command -v mb >/dev/null 2>&1 || missing+=(mrbayes)
[[ -x /usr/lib/phylip/bin/pars ]] || missing+=(phylip)
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
command -v raxmlHPC >/dev/null 2>&1 || missing+=(raxml)
# The support picture rendered to PNG, and the replicates spread over processes.
command -v rsvg-convert >/dev/null 2>&1 || missing+=(librsvg2-bin)
[[ -e /usr/lib/x86_64-linux-gnu/openmpi/include/mpi.h || -e /usr/include/mpi.h ]] || missing+=(libopenmpi-dev)
command -v mpirun >/dev/null 2>&1 || missing+=(openmpi-bin)
if ((${#missing[@]} > 0)) && command -v apt-get >/dev/null 2>&1; then
    echo "Installing with apt-get, for the tests that use them: ${missing[*]}"
    { timeout 600 apt-get install -y -q "${missing[@]}" ||
        { timeout 300 apt-get update -q && timeout 600 apt-get install -y -q "${missing[@]}"; }; } >/dev/null 2>&1 ||
        echo "note: ${missing[*]} could not be installed; the tests that need them will be skipped"
fi

wants() { [[ " $stages " == *" $1 "* ]]; }

release() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j"$jobs" &&
        ctest --test-dir build --output-on-failure -j"$jobs"
}

# Any sanitizer report aborts the process that made it, so the test that ran
# it fails (an end-to-end test sees the program die by a signal).
sanitize() {
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORAN_SANITIZE=ON &&
        cmake --build build-sanitize -j"$jobs" && ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
}

wants release && run_stage release release
wants sanitize && run_stage sanitize sanitize

fuzzer_available() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local probe
    probe="$(mktemp -d)"
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$probe/probe.cpp"
    local status=0
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || status=1
    rm -rf "$probe"
    return "$status"
}

# libFuzzer's output, its recommended dictionary included, goes to a log per
# target; the console gets the count of inputs run, or the log's end on a
# finding.
fuzz_target() {
    local target="$1" log="build-fuzz/fuzz-$1.log"
    mkdir -p build-fuzz
    if FUZZ_TARGETS="$target" bash fuzz/run-fuzz.sh 30 build-fuzz >"$log" 2>&1; then
        local runs
        runs="$(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)"
        echo "fuzz $target: ${runs:-?} inputs, no finding (log: $log)"
    else
        tail -n 40 "$log"
        echo "fuzz $target: a finding or a failure (log: $log)"
        return 1
    fi
}

if wants fuzz; then
    if fuzzer_available; then
        for target in read_matrix convert nexus_reader; do run_stage "fuzz $target" fuzz_target "$target"; done
    else
        echo "clang++ with libFuzzer not found: fuzz stages skipped"
    fi
fi

verdict
