# Shared by the trackers' tuning scripts (sourced, not run): the Release build of their own that
# each candidate is measured in, and the numbers a candidate names.
BUILD=build-tuning

# The value of `name` in a candidate written name=value,name=value.
value_of() { sed -E "s/.*(^|,)$1=([0-9.]+).*/\\2/" <<<"$2"; }

# Configures the tuning build with `definitions` for the tracker named (outline: the flat-region
# tracker; planar: the feature tracker; mask: the mask tracker), the others' cleared so that no
# candidate's numbers stay behind, and builds the targets given after them.
tuning_build() {
  local outline="" planar="" mask=""
  case "$1" in
    outline) outline=$2 ;;
    mask) mask=$2 ;;
    *) planar=$2 ;;
  esac
  shift 2
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRI_BUILD_TESTS=ON -DKAVRI_BUILD_BENCH=ON \
    "-DKAVRI_OUTLINE_TRACKER_NUMBERS=$outline" "-DKAVRI_PLANAR_TRACKER_NUMBERS=$planar" \
    "-DKAVRI_MASK_TRACKER_NUMBERS=$mask" >/dev/null
  cmake --build "$BUILD" --target "$@" >/dev/null
}

# Runs the tune part of the seeded families (of `family` only, when given; of the runs whose names
# match `filter` only, when given) into the file `out`.
seeded_tune_part() {
  KAVRI_TRACKING_PART=tune KAVRI_TRACKING_FAMILY="${2:-}" "$BUILD/bench/bench_VideoTrackerSeededFamilies" \
    --benchmark_out=/dev/null ${3:+"--benchmark_filter=$3"} >"$1" 2>&1 || true
}

# "the <what> tests pass" or "a <what> test FAILS", of the tracking tests matching `filter`.
tracking_tests() {
  if "$BUILD/tests/tests_Tracking" --gtest_filter="$1" >/dev/null 2>&1; then echo "the $2 tests pass"
  else echo "a $2 test FAILS"; fi
}

# How many runs the seeded table in the file `out` misses, by family, on one line.
missed_families() {
  grep -a '; MISSED' "$1" | grep -av '^aims' | sed -E 's/ #.*//' | sort | uniq -c |
    awk '{n=$1; $1=""; printf "%s%s %d", (NR>1?", ":""), substr($0,2), n}' || true
}

# The runs the seeded table in the file `out` misses, a line each.
missed_runs() { grep -a '; MISSED' "$1" | grep -av '^aims' | sed -E 's/^/    /' | cut -c1-160 || true; }
