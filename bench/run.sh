#!/usr/bin/env bash
# Builds the benchmarks optimised into build-bench/ (or $BUILD_DIR) and runs them.
# Arguments go to bench_dbworker: [records] [results with frames] [records per packet];
# the detailed-results job (bench_analysis) runs after it with its 20 runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_dbworker bench_analysis --parallel "${JOBS:-8}"
if (($# > 0)); then
  "$build/bench/bench_dbworker" "$@"
else
  # Batches of 50 records, then one record per packet (the cost of a job of its own).
  "$build/bench/bench_dbworker"
  "$build/bench/bench_dbworker" 10000 0 1
fi
"$build/bench/bench_analysis"
