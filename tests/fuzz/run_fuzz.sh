#!/usr/bin/env bash
# Runs the readers' fuzz target: fuzz/run_fuzz.sh FUZZER SEED_CORPUS [runs | -max_total_time=S]
# New inputs go to a scratch corpus in the current folder; the seeds stay untouched.
set -euo pipefail
fuzzer=$1
seeds=$2
limit=${3:-20000}
mkdir -p fuzz-corpus
case "$limit" in
  -*) exec "$fuzzer" "$limit" -seed=1 -max_len=8192 fuzz-corpus "$seeds" ;;
  *) exec "$fuzzer" -runs="$limit" -seed=1 -max_len=8192 fuzz-corpus "$seeds" ;;
esac
