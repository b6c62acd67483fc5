#!/usr/bin/env bash
# Builds the benchmarks optimised into build-bench/ (or $BUILD_DIR) and runs them.
#   bench/run.sh                          every benchmark with its defaults
#   bench/run.sh [records] [results with frames] [records per packet] [peer runs] [pace ms]
#                                         bench_dbworker (pace: the worker and its peers, one of
#                                         them a one-thread like program of the sync over
#                                         loopback, wait that long after each frame page)
#   bench/run.sh records [runs] [results]                              bench_records
#   bench/run.sh screening [result sets] [patients]                    bench_screening
#   bench/run.sh csvexport [runs]                                      bench_csvexport
#   bench/run.sh recordspage [runs] [result sets]                      bench_recordspage
#   bench/run.sh analysis [runs] | analysis --input FILE --out DIR     bench_analysis
#   bench/run.sh charts [runs]            bench_charts, on an X server of its own (xvfb-run)
#   bench/run.sh detailedresults [runs] [width] [--other-results]   bench_detailedresults, likewise
#       (--other-results: another result at every second opening)
#   bench/run.sh memory [result sets]     bench_memory, the whole program against devicesim, likewise,
#       then bench_memorypeer (a window, the controls, the 3-D view shown, and opened and
#       closed) on the same renderer, with the program's excess over them in RSS and PSS
#   bench/run.sh report [runs]                                         bench_report
#   bench/run.sh databasecheck [runs] [results]                        bench_databasecheck
#   bench/run.sh login [runs] [results] [--compare OTHER_BENCH_LOGIN]   bench_login
#   bench/run.sh migration [results ...]   bench_migration: an older file (legacy and
#       half-current) of that many results brought up by the start, beside VACUUM INTO
#       of the same file (20000 and 300000 when none is given)
#   bench/run.sh sync [results] [time scale]          bench_sync against devicesim
#   bench/run.sh syncpair OTHER_BUILD [runs] [results ...]   bench_sync of this build and of
#       another build dir (the same bench built from another commit), alternating, runs
#       times for each number of results (300 1000 5000 when none is given)
#   CPUS=LIST bench/run.sh sync|syncpair ...   the same with every thread of the benchmark and
#       of devicesim on the CPUs LIST (taskset -c): the threads then hand over on the same
#       CPUs, so runs vary far less with the load; without it a thread woken on an idle CPU
#       costs more CPU the idler the machine is
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_dbworker bench_records bench_screening bench_csvexport bench_analysis \
  bench_recordspage bench_report bench_databasecheck bench_login bench_migration \
  --parallel "${JOBS:-8}"
case "${1:-}" in
sync | syncpair)
  cmake --build "$build" --target bench_sync devicesim --parallel "${JOBS:-8}"
  ;;
esac
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); fi
case "${1:-}" in
sync)
  shift
  "${pin[@]}" "$build/bench/bench_sync" "$build/tools/devicesim/devicesim" "$@"
  ;;
syncpair)
  other="$(cd "$2" && pwd)"
  runs="${3:-5}"
  shift 3 || shift $#
  for results in ${@:-300 1000 5000}; do
    for run in $(seq 1 "$runs"); do
      # Alternate which build goes first, so that neither always meets the same load.
      if [ $((run % 2)) -eq 1 ]; then order="$other $build"; else order="$build $other"; fi
      for dir in $order; do
        echo "== $dir, $results results, run $run"
        "${pin[@]}" "$dir/bench/bench_sync" "$dir/tools/devicesim/devicesim" "$results"
      done
    done
  done
  ;;
charts)
  shift
  cmake --build "$build" --target bench_charts --parallel "${JOBS:-8}"
  xvfb-run -a -s "-screen 0 1920x1200x24" \
    env QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1 "$build/bench/bench_charts" "$@"
  ;;
detailedresults)
  shift
  cmake --build "$build" --target bench_detailedresults --parallel "${JOBS:-8}"
  xvfb-run -a -s "-screen 0 1920x1200x24" \
    env QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1 "$build/bench/bench_detailedresults" "$@"
  ;;
memory)
  shift
  cmake --build "$build" --target bench_memory bench_memorypeer devicesim --parallel "${JOBS:-8}"
  # Each process, the journey and every peer, starts on empty cache folders of its own.
  readings="$(mktemp)"
  trap 'rm -f "$readings"' EXIT
  xvfb-run -a -s "-screen 0 1920x1200x24" \
    env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 BENCH_MEMORY_READINGS="$readings" \
    "$build/bench/bench_memory" "$build/tools/devicesim/devicesim" "${1:-5000}" --timeout 1800
  echo
  xvfb-run -a -s "-screen 0 1920x1200x24" \
    env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$build/bench/bench_memorypeer" --program "$readings"
  ;;
records | screening | csvexport | analysis | recordspage | report | databasecheck | login | migration)
  name=$1
  shift
  "$build/bench/bench_$name" "$@"
  ;;
"")
  # Batches of 50 records, then one record per packet (the cost of a job of its own).
  "$build/bench/bench_dbworker"
  "$build/bench/bench_dbworker" 10000 0 1
  # The Patient Log's list queries on 10,000 results, 20 runs each.
  "$build/bench/bench_records"
  "$build/bench/bench_screening"
  "$build/bench/bench_csvexport"
  # The records page on 10,000 result sets, headless.
  "$build/bench/bench_recordspage"
  # The detailed-results job of one eye, 20 runs.
  "$build/bench/bench_analysis"
  # A full PDF report with both eyes' picture jobs, 10 runs.
  "$build/bench/bench_report"
  # The start-up check of the patient database on 10,000 results with their frames.
  "$build/bench/bench_databasecheck"
  # The login on 10,000 results with their frames, headless.
  "$build/bench/bench_login"
  # An older file of 20,000 and of 300,000 results brought up by the start.
  "$build/bench/bench_migration"
  ;;
*)
  "$build/bench/bench_dbworker" "$@"
  ;;
esac
