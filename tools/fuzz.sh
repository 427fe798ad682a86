#!/usr/bin/env bash
# A fuzz campaign: fresh seeds, then libFuzzer in fork mode with JOBS
# workers for SECONDS, growing build/fuzz/fuzz-corpus. Crashing inputs go
# to build/fuzz/findings/. Once one is fixed, keep it as a regression that
# the test command replays, with its call named so that it survives rows
# added to the call lists:
#   build/fuzz/fuzz/vorufi_fuzz_readers --name-input CRASH fuzz/regressions/NAME
# Prints the executions and coverage (tools/fuzz_coverage.sh: source lines).
#   tools/fuzz.sh [SECONDS] [JOBS]    (defaults: 600, every core)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-$(nproc)}
tools/make_corpus.sh build/fuzz/fuzz-seeds
mkdir -p build/fuzz/fuzz-corpus build/fuzz/findings build/fuzz/campaign
# Fork mode starts the binary again and again: run a copy, so that a build
# during the campaign does not change it under the workers.
cp build/fuzz/fuzz/vorufi_fuzz_readers build/fuzz/campaign/
# The seeds too: the test command makes them afresh in build/fuzz.
rm -rf build/fuzz/campaign/seeds
cp -r build/fuzz/fuzz-seeds build/fuzz/campaign/seeds
# The fuzzed files live in memory where it can: a campaign writes, syncs
# and renames them millions of times.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
log=build/fuzz/campaign.log
echo "fuzzing for ${seconds}s with $jobs jobs; log in $log"
build/fuzz/campaign/vorufi_fuzz_readers -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -max_len=24576 -timeout=20 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/findings/ build/fuzz/fuzz-corpus build/fuzz/campaign/seeds \
    >"$log" 2>&1 || true
# The fork-mode status lines: "#<execs>: cov: <edges> ft: <features> corp: ..."
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
echo "last status: ${last:-none}"
findings=$(find build/fuzz/findings -type f | wc -l)
echo "findings: $findings (in build/fuzz/findings)"
[ "$findings" -eq 0 ]
