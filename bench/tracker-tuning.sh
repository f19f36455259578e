#!/bin/bash
# Prints the flat-region tracker's tuning table: for each candidate pair of numbers, the band of
# pixels round a region's picture (KAVRI_OUTLINE_BAND) and the share of its centre's last step a
# region seen in part is looked for moved on by (KAVRI_OUTLINE_CARRIED_STEP), the tune part (odd
# seeds) of one seeded family of bench/VideoTrackerSeededFamilies.cpp, in every mode and both
# ways, and the 32 variants of the tests' flat poster (bench/programs/FlatPosterVariants.cpp), one
# line each with the runs missed and whether the tracking tests of flat posters pass with it, then
# the seeded runs it misses. Each candidate is built in a Release build of its own (build-tuning;
# only the tracker's file is compiled again between candidates), never in the application's. A
# candidate is chosen among those the tests pass with, by the fewest runs missed over both tables;
# where two lie within a run of each other, the one nearer the rule before (band 2, carried 0.5).
# KAVRI_TRACKING_KEEP, when set, keeps the movies made.
# usage: bench/tracker-tuning.sh [FAMILY] [band=B,carried=C ...]    (FAMILY: default "low")
set -euo pipefail
cd "$(dirname "$0")/.."
family="low"
if [ $# -ge 1 ] && [[ "$1" != band=* ]]; then family=$1; shift; fi
candidates=("$@")
if [ ${#candidates[@]} -eq 0 ]; then
  # The numbers before (band 2, carried 0.5), then those measured round them. A band of 0.5 pixel
  # is one of 1 on the finest level, where the bands are rounded to whole pixels.
  candidates=(band=2,carried=0.5 band=2,carried=0.6 band=2,carried=0.7 band=2,carried=0.75 band=2,carried=0.8
              band=2,carried=0.85 band=2,carried=0.9 band=2,carried=1 band=1,carried=0.5 band=1,carried=0.75
              band=0,carried=0.5 band=0,carried=0.65 band=0,carried=0.7 band=0,carried=0.75 band=0,carried=0.8
              band=0,carried=0.85)
fi
source bench/tuning-build.sh
for c in "${candidates[@]}"; do
  band=$(value_of band "$c")
  carried=$(value_of carried "$c")
  tuning_build outline "KAVRI_OUTLINE_BAND=$band;KAVRI_OUTLINE_CARRIED_STEP=$carried" \
    bench_VideoTrackerSeededFamilies flat_poster_variants tests_Tracking
  out="$(mktemp)"
  seeded_tune_part "$out" "$family"
  echo "band=$band carried=$carried: $(grep -a 'tune part:' "$out"); $("$BUILD/bench/flat_poster_variants" | tail -1);" \
    "$(tracking_tests '*Flat*' flat-poster)"
  missed_runs "$out"
  rm -f "$out"
done
