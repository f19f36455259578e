#!/bin/bash
# Prints the feature tracker's tuning table for its rules of a region whose features lie on part of
# it: for each candidate, whether the content's first picture is aligned along its outline also
# where the region is textured beyond those features (KAVRI_OUTLINE_PAST_TEXTURE, 0 or 1) and how
# much less sharp than the first frame a frame may be for the features' turn out of the picture's
# plane to stand against the last frame's perspective (KAVRI_TURN_SHARPEST; 0: however blurred),
# and whether that turn, for the four corners and for a box's homography, is shown by the median
# feature's distance from the fits rather than their root mean square (KAVRI_TURN_MEDIAN and
# KAVRI_PLANE_MEDIAN, 0 or 1), and how much less sharp than the first frame a frame may be for new
# features to be taken on it (KAVRI_DETECT_SHARPEST; 0: however blurred), and how much sharper,
# whatever the light, the region's reference must be than a frame out of focus for the frame to
# keep the last frame's perspective, stretch and shear (KAVRI_HELD_SHARPER; 0: the rule before, the
# reference's gradients after it was brought to the frame's light, 1.3 times), and whether a box
# narrowed to textured content that holds too few of its features takes the content's own corners
# on the first frame (KAVRI_NARROW_INNER, 0 or 1), and under what share of the features looked for
# those that agree on a region seen on one side only under a cover fix only how it moved on
# (KAVRI_FEW_AGREEING; 0: the rule before, the turn and size fitted on them too), and how many of
# the features a box's affine motion explains its homography may leave out and still be taken for
# the turn out of the picture's plane that its distance from the rest shows (KAVRI_PLANE_SPARE; 0:
# the rule before, as many as the affine motion), and how far (pixels) from a parallelogram the
# corners the last frames predict for a box must lie for its homography to be kept, where its
# features fit it no worse than the affine motion, when it lies nearer that prediction
# (KAVRI_PLANE_KEPT_TURN; 0: the rule before, the affine motion kept there), and how many times less
# sharp than the first frame a frame may be for a box to take a homography on it
# (KAVRI_PLANE_SHARPEST; 0: the rule before, any frame not out of focus), and how many times less
# sharp it may be for a box to fit its perspective, stretch and shear on it where the region is
# blurrier than its reference (KAVRI_BOX_HELD_BLUR; 0: the rule before, any frame not out of focus),
# and the share of its cells with texture under which a point's patch is followed by its edges and
# its outline (KAVRI_POINT_FLAT_SHARE; 0: the rule before, a region's share, 0.27).
# Each candidate is built in a Release build of its own (build-tuning; only the tracker's file is
# compiled again between candidates), never in the application's, and runs the tune part (odd
# seeds) of every seeded family of bench/VideoTrackerSeededFamilies.cpp, the tuning part of the
# truth clips when KAVRI_TRACKING_CLIPS names their folder, and the tracking tests. One line each
# with the runs missed, by family, then the seeded runs it misses. A candidate is chosen among those
# the tests pass with, by the fewest runs missed; where two lie within a run of each other, the one
# nearer the rules before (past=1, sharpest=0, median=0, plane=0, detect=0, held=0, inner=0,
# few=0, spare=0, kept=0, boxsharp=0,
# heldblur=0, pointflat=0).
# KAVRI_TRACKING_KEEP, when set, keeps the movies made.
# usage: bench/planar-tuning.sh [past=P,sharpest=S,median=M,plane=B,detect=D,held=H,inner=I,few=F,spare=N,kept=K,boxsharp=X,heldblur=Y,pointflat=Z ...]
set -euo pipefail
cd "$(dirname "$0")/.."
candidates=("$@")
if [ ${#candidates[@]} -eq 0 ]; then
  candidates=(past=1,sharpest=0,median=0,plane=0,detect=0 past=1,sharpest=0,median=1,plane=0,detect=0
              past=1,sharpest=0,median=1,plane=1,detect=0 past=1,sharpest=1.2,median=1,plane=0,detect=0
              past=1,sharpest=1.2,median=1,plane=1,detect=0 past=1,sharpest=0,median=1,plane=1,detect=1.2
              past=1,sharpest=0,median=1,plane=1,detect=2)
  for held in 0 1.15 1.25 1.35 1.5 1.7; do candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=$held); done
  candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1)
  for few in 0.1 0.15 0.2 0.25 0.3 0.4; do candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1,few=$few); done
  candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1,few=0.25,spare=1)
  for kept in 1 2 4 8; do candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1,few=0.25,spare=1,kept=$kept); done
  for boxsharp in 1.2 1.35 1.5; do candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1,few=0.25,spare=1,kept=4,boxsharp=$boxsharp); done
  for heldblur in 1.35 1.5 1.7; do candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1,few=0.25,spare=1,kept=4,boxsharp=1.35,heldblur=$heldblur); done
  for pointflat in 0.3 0.33 0.36; do candidates+=(past=1,sharpest=0,median=1,plane=1,detect=2,held=1.35,inner=1,few=0.25,spare=1,kept=4,boxsharp=1.35,heldblur=1.7,pointflat=$pointflat); done
fi
source bench/tuning-build.sh
for c in "${candidates[@]}"; do
  past=$(value_of past "$c")
  sharpest=$(value_of sharpest "$c")
  median=$(value_of median "$c")
  plane=$(value_of plane "$c")
  detect=$(value_of detect "$c")
  held=0
  case ",$c" in *,held=*) held=$(value_of held "$c") ;; esac
  inner=0
  case ",$c" in *,inner=*) inner=$(value_of inner "$c") ;; esac
  few=0
  case ",$c" in *,few=*) few=$(value_of few "$c") ;; esac
  spare=0
  case ",$c" in *,spare=*) spare=$(value_of spare "$c") ;; esac
  kept=0
  case ",$c" in *,kept=*) kept=$(value_of kept "$c") ;; esac
  boxsharp=0
  case ",$c" in *,boxsharp=*) boxsharp=$(value_of boxsharp "$c") ;; esac
  heldblur=0
  case ",$c" in *,heldblur=*) heldblur=$(value_of heldblur "$c") ;; esac
  pointflat=0
  case ",$c" in *,pointflat=*) pointflat=$(value_of pointflat "$c") ;; esac
  tuning_build planar "KAVRI_OUTLINE_PAST_TEXTURE=$past;KAVRI_TURN_SHARPEST=$sharpest;KAVRI_TURN_MEDIAN=$median;KAVRI_PLANE_MEDIAN=$plane;KAVRI_DETECT_SHARPEST=$detect;KAVRI_HELD_SHARPER=$held;KAVRI_NARROW_INNER=$inner;KAVRI_FEW_AGREEING=$few;KAVRI_PLANE_SPARE=$spare;KAVRI_PLANE_KEPT_TURN=$kept;KAVRI_PLANE_SHARPEST=$boxsharp;KAVRI_BOX_HELD_BLUR=$heldblur;KAVRI_POINT_FLAT_SHARE=$pointflat" \
    bench_VideoTrackerSeededFamilies bench_VideoTrackerTruthClips tests_Tracking
  out="$(mktemp)"
  seeded_tune_part "$out"
  truth="no truth clips"
  if [ -n "${KAVRI_TRACKING_CLIPS:-}" ]; then
    truth="truth clips $(KAVRI_TRACKING_PART=tune "$BUILD/bench/bench_VideoTrackerTruthClips" --benchmark_out=/dev/null 2>&1 |
      grep -a 'tune part:' || true)"
  fi
  tests=$(tracking_tests '*' tracking)
  echo "past=$past sharpest=$sharpest median=$median plane=$plane detect=$detect held=$held inner=$inner few=$few spare=$spare kept=$kept boxsharp=$boxsharp heldblur=$heldblur pointflat=$pointflat: $(grep -a 'tune part:' "$out") ($(missed_families "$out")); $truth; $tests"
  missed_runs "$out"
  rm -f "$out"
done
