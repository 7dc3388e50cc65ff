#!/bin/sh
# Renders the views that change archives (names, comments, questions, comparisons, archives
# inside archives) in light and dark, English and Arabic, under a private X server.
# Usage: scripts/editing-screenshots.sh [build folder] [output folder]
set -eu
build=${1:-build/ci}
output=${2:-$build/screenshots/editing}
cmake --build "$build" --target kelvane_editing_screenshots
mkdir -p "$output"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$config" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/app/kelvane_editing_screenshots" "$output"
echo "pictures written to $output"
