#!/bin/sh
# Renders the views that change archives (names, comments, questions, comparisons, archives
# inside archives) in light and dark, English and Arabic, under a private X server, with
# private settings and the source tree's translation packs.
# Usage: scripts/editing-screenshots.sh [build folder] [output folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/ci}
output=${2:-$build/screenshots/editing}
cmake --build "$build" --target kelvane_editing_screenshots
mkdir -p "$output"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data/Tessaloom/Localizations" "$home/config"
cp "$root"/resources/Localizations/*.json "$home/data/Tessaloom/Localizations/"
XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config ASAN_OPTIONS=detect_leaks=0 \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/app/kelvane_editing_screenshots" "$output"
echo "pictures written to $output"
