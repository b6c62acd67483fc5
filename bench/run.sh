#!/usr/bin/env bash
# Builds the benchmarks optimised into build-bench/ (or $BUILD_DIR) and runs them.
#   bench/run.sh                          every benchmark with its defaults
#   bench/run.sh [records] [results with frames] [records per packet]   bench_dbworker
#   bench/run.sh records [runs]                                        bench_records
#   bench/run.sh screening [result sets] [patients]                    bench_screening
#   bench/run.sh csvexport [runs]                                      bench_csvexport
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_dbworker bench_records bench_screening bench_csvexport \
  --parallel "${JOBS:-8}"
if (($# > 0)) && [[ "$1" == records ]]; then
  shift
  "$build/bench/bench_records" "$@"
elif (($# > 0)) && [[ "$1" == screening ]]; then
  shift
  "$build/bench/bench_screening" "$@"
elif (($# > 0)) && [[ "$1" == csvexport ]]; then
  shift
  "$build/bench/bench_csvexport" "$@"
elif (($# > 0)); then
  "$build/bench/bench_dbworker" "$@"
else
  # Batches of 50 records, then one record per packet (the cost of a job of its own).
  "$build/bench/bench_dbworker"
  "$build/bench/bench_dbworker" 10000 0 1
  # The Patient Log's list queries on 10,000 results, 20 runs each.
  "$build/bench/bench_records"
  "$build/bench/bench_screening"
  "$build/bench/bench_csvexport"
fi
