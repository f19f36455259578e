#!/bin/bash
# Prints the flat-region tracker's tuning table: for each candidate set of numbers, the band of
# pixels round a region's picture (KAVRI_OUTLINE_BAND), the share of its centre's last step a
# region seen in part is looked for moved on by (KAVRI_OUTLINE_CARRIED_STEP), the grey levels a
# pixel of gradient a point's patch seen whole and in focus is aligned on at least (KAVRI_OUTLINE_PATCH_EDGE, 0:
# every edge), how strongly the carried pose holds a region seen in part (KAVRI_OUTLINE_PART_HOLD)
# and whether a point's patch is fitted by a similarity (KAVRI_OUTLINE_POINT_SIMILARITY, 1) or an
# affine motion (0),
# the tune part (odd seeds) of one seeded family of bench/VideoTrackerSeededFamilies.cpp, in every
# mode and both ways, and 132 variants of the tests' flat poster (bench/programs/FlatPosterVariants.cpp,
# variants 200 to 331, followed by the point and the corners, and by a mask's box: --mask), one line
# each with the runs missed and whether the tracking tests of flat posters pass with it, then the
# seeded runs it misses. Each candidate is built in a Release build
# of its own (build-tuning; only the tracker's file is compiled again between candidates), never in
# the application's. A candidate is chosen among those the tests pass with, by the fewest runs
# missed over both tables; where two lie within a run of each other, the one nearer the rule before
# (band 2, carried 0.9, edge 0, hold 0.03, psim 0). A number a candidate leaves out keeps that value.
# KAVRI_TRACKING_KEEP, when set, keeps the movies made.
# usage: bench/tracker-tuning.sh [FAMILY] [band=B,carried=C,edge=E,hold=H,psim=P ...]    (FAMILY: default "low")
set -euo pipefail
cd "$(dirname "$0")/.."
family="low"
if [ $# -ge 1 ] && [[ "$1" != *=* ]]; then family=$1; shift; fi
candidates=("$@")
if [ ${#candidates[@]} -eq 0 ]; then
  # The numbers before, then those measured round the ones chosen.
  candidates=(edge=0,hold=0.03 edge=0,hold=0.1 edge=10,hold=0.05 edge=8,hold=0.1 edge=10,hold=0.1 edge=12,hold=0.1
              edge=10,hold=0.15 edge=10,hold=0.1,psim=1)
fi
source bench/tuning-build.sh
for c in "${candidates[@]}"; do
  band=2 carried=0.9 edge=0 hold=0.03 psim=0
  [[ "$c" == *band=* ]] && band=$(value_of band "$c")
  [[ "$c" == *carried=* ]] && carried=$(value_of carried "$c")
  [[ "$c" == *edge=* ]] && edge=$(value_of edge "$c")
  [[ "$c" == *hold=* ]] && hold=$(value_of hold "$c")
  [[ "$c" == *psim=* ]] && psim=$(value_of psim "$c")
  tuning_build outline \
    "KAVRI_OUTLINE_BAND=$band;KAVRI_OUTLINE_CARRIED_STEP=$carried;KAVRI_OUTLINE_PATCH_EDGE=$edge;KAVRI_OUTLINE_PART_HOLD=$hold;KAVRI_OUTLINE_POINT_SIMILARITY=$psim" \
    bench_VideoTrackerSeededFamilies flat_poster_variants tests_Tracking
  out="$(mktemp)"
  seeded_tune_part "$out" "$family"
  echo "band=$band carried=$carried edge=$edge hold=$hold psim=$psim: $(grep -a 'tune part:' "$out");" \
    "$("$BUILD/bench/flat_poster_variants" 200 132 | tail -1);" \
    "$("$BUILD/bench/flat_poster_variants" --mask 200 132 | tail -1);" \
    "$(tracking_tests '*Flat*' flat-poster)"
  missed_runs "$out"
  rm -f "$out"
done
