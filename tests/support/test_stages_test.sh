#!/usr/bin/env bash
# The verdict of the test command, without running its stages: each stage
# runs after a failed one, the last line counts them, the status says whether
# any failed.
set -uo pipefail

fail() {
    echo "FAILED: $*"
    exit 1
}

output="$(
    source "$(dirname "$0")/test_stages.sh"
    run_stage first true
    run_stage second false
    run_stage third bash -c 'exit 3'
    run_stage fourth true
    verdict
)"
status=$?
((status != 0)) || fail "a failed stage gave status 0"
[[ "$(tail -n 1 <<<"$output")" == "tests: 2 passed, 2 failed" ]] || fail "verdict: $(tail -n 1 <<<"$output")"
grep -qx "== stage fourth: passed" <<<"$output" || fail "a stage after a failed one did not run: $output"

output="$(
    source "$(dirname "$0")/test_stages.sh"
    run_stage only true
    verdict
)" || fail "all stages passed, yet the status is non-zero"
[[ "$(tail -n 1 <<<"$output")" == "tests: 1 passed, 0 failed" ]] || fail "verdict: $output"
echo "verdict line and status as the stages ended"
