#!/usr/bin/env bash
# Builds the optimised calculator with the benchmarks (preset bench) and reports
# its answers per second and peak memory against the bare read-write-flush loop,
# then the cost of each console field.
#
#   bench/run.sh [REQUESTS [RUNS]]      (100000 requests, median of 5 runs)
#
# For steady figures run it on a quiet core: taskset -c 3 bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
requests=${1:-100000}
runs=${2:-5}
build=build/bench

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

echo "== The calculator against the bare loop"
"$build/bench/kelovard_throughput" --requests "$requests" --runs "$runs" \
  --answers "$build/bench/answers.txt" "$build/kelovard" "$build/bench/kelovard_bare_loop" \
  "$build/bench/kelovard_bare_loop_iostream"

echo
echo "== Console fields"
"$build/bench/kelovard_fields_benchmark" --benchmark_min_time=0.1 \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_filter="${KELOVARD_FIELDS_FILTER:-.}" 2>&1 | grep -v -e '_mean ' -e '_stddev ' -e '_cv '
