# Shared by the trackers' tuning scripts (sourced, not run): the Release build of their own that
# each candidate is measured in, and the numbers a candidate names.
BUILD=build-tuning

# The value of `name` in a candidate written name=value,name=value.
value_of() { sed -E "s/.*(^|,)$1=([0-9.]+).*/\\2/" <<<"$2"; }

# Configures the tuning build with `definitions` for the tracker named (outline: the flat-region
# tracker; planar: the feature tracker), the other's cleared so that no candidate's numbers stay
# behind, and builds the targets given after them.
tuning_build() {
  local outline="" planar=""
  if [ "$1" = outline ]; then outline=$2; else planar=$2; fi
  shift 2
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRI_BUILD_TESTS=ON -DKAVRI_BUILD_BENCH=ON \
    "-DKAVRI_OUTLINE_TRACKER_NUMBERS=$outline" "-DKAVRI_PLANAR_TRACKER_NUMBERS=$planar" >/dev/null
  cmake --build "$BUILD" --target "$@" >/dev/null
}
