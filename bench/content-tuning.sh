#!/bin/bash
# Prints the mask tracker's tuning table for how blurred a frame may be and still tell what a mask's
# box was drawn round: for each candidate, the most times less sharp than the first frame (over the
# whole frame) a frame may be for its pixels to be told as the content's or the background's
# (KAVRI_CONTENT_SHARPEST; 0: every frame tells, however blurred).
# Each candidate is built in a Release build of its own (build-tuning; only the mask tracker's file is
# compiled again between candidates), never in the application's, and runs the mask box runs of the
# tune part (odd seeds) of every seeded family of bench/VideoTrackerSeededFamilies.cpp (the other
# modes do not tell any content), the tuning part of the truth clips when KAVRI_TRACKING_CLIPS names
# their folder, and the mask tracking tests. One line each with the runs missed, by family, then the
# seeded runs it misses. A candidate is chosen among those the tests pass with, by the fewest runs
# missed; where two lie within a run of each other, the one nearer the rule before (0, then the
# larger value).
# KAVRI_TRACKING_KEEP, when set, keeps the movies made.
# usage: bench/content-tuning.sh [sharpest=S ...]
set -euo pipefail
cd "$(dirname "$0")/.."
candidates=("$@")
if [ ${#candidates[@]} -eq 0 ]; then
  candidates=(sharpest=0 sharpest=1.2 sharpest=1.5 sharpest=2)
fi
source bench/tuning-build.sh
for c in "${candidates[@]}"; do
  sharpest=$(value_of sharpest "$c")
  tuning_build mask "KAVRI_CONTENT_SHARPEST=$sharpest" bench_VideoTrackerSeededFamilies bench_VideoTrackerTruthClips \
    tests_Store tests_Masks
  out="$(mktemp)"
  seeded_tune_part "$out" "" "mask box"
  truth="no truth clips"
  if [ -n "${KAVRI_TRACKING_CLIPS:-}" ]; then
    truth="truth clips $(KAVRI_TRACKING_PART=tune "$BUILD/bench/bench_VideoTrackerTruthClips" --benchmark_out=/dev/null 2>&1 |
      grep -a 'tune part:' || true)"
  fi
  tests="the mask tracking tests pass"
  if ! "$BUILD/tests/tests_Store" --gtest_filter='StudioStoreVideoMaskTracking*' >/dev/null 2>&1 ||
     ! "$BUILD/tests/tests_Masks" --gtest_filter='VideoMaskTracker*' >/dev/null 2>&1; then
    tests="a mask tracking test FAILS"
  fi
  echo "sharpest=$sharpest: $(grep -a 'tune part:' "$out") ($(missed_families "$out")); $truth; $tests"
  missed_runs "$out"
  rm -f "$out"
done
