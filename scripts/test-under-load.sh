#!/usr/bin/env bash
# Runs the whole test suite several times in a row while every core is busy, the way a first
# `make test` meets a loaded machine. Usage: scripts/test-under-load.sh [build dir] [runs] [busy workers]
set -euo pipefail
build="${1:-build}"
runs="${2:-3}"
workers="${3:-$(nproc)}"
jobs="${JOBS:-$(nproc)}"

stress --cpu "$workers" > /dev/null 2>&1 &
load=$!
trap 'kill "$load" 2> /dev/null || true; wait "$load" 2> /dev/null || true' EXIT

for run in $(seq 1 "$runs"); do
  echo "test-under-load: run $run of $runs beside $workers busy workers (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
done
