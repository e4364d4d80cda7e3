# shellcheck shell=bash
# The stages of the test command and its verdict, sourced by run-tests.sh.
# Each stage runs whether or not an earlier one failed, so that one run shows
# every failure; the last line is the verdict, and its status is non-zero
# when any stage failed.

stages_passed=0
stages_failed=0

# run_stage NAME COMMAND [ARGUMENTS...]: runs the command as one stage.
run_stage() {
    local name="$1"
    shift
    echo "== stage $name"
    if "$@"; then
        stages_passed=$((stages_passed + 1))
        echo "== stage $name: passed"
    else
        stages_failed=$((stages_failed + 1))
        echo "== stage $name: FAILED"
    fi
}

# verdict: the last line, "tests: N passed, N failed" (N counting stages).
verdict() {
    echo "tests: $stages_passed passed, $stages_failed failed"
    ((stages_failed == 0))
}
