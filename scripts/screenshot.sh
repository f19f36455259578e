#!/usr/bin/env bash
# Renders the home screen, the new-project sheet, the editor window in each workspace, an alert
# and the symbol icons to PNG files under a virtual display (Xvfb), for review.
#   scripts/screenshot.sh [OUTPUT-FOLDER]      (default: build/screenshots)
#   KAVRI_SHOTS="word,word" keeps only the pictures whose file names hold one of the words.
# The application runs with HOME and the XDG folders in a scratch folder, so it reads and writes
# nothing of the user's.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# BUILD may be relative to the project (the default, build) or absolute.
build="${BUILD:-build}"
case "$build" in
  /*) ;;
  *) build="$root/$build" ;;
esac
out=$(realpath -m "${1:-$build/screenshots}")

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" -j "${JOBS:-6}" --target kavri-screenshots kavri_resources

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/Desktop" "$scratch/runtime"
chmod 700 "$scratch/runtime"
rm -f "$out"/*.png

env -i PATH="$PATH" LANG=C.UTF-8 HOME="$scratch/home" \
  XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb \
  KAVRI_SHOTS="${KAVRI_SHOTS:-}" xvfb-run -a -s "-screen 0 1440x930x24 -dpi 96 -nolisten tcp" \
  "$build/bin/kavri-screenshots" "$out"

echo "Screenshots in $out"
