#!/usr/bin/env bash
# Runs the benchmark ladder; see ladder.py for the options.
# usage: bench/ladder.sh [BUILD_DIR] [--runs N] [--only NAME,...] [--skip-large] [--memory] [--literal]
#                        [--max-output GB] [--work DIR] [--markdown] [--json FILE]
exec python3 "$(dirname "$0")/ladder.py" "$@"
