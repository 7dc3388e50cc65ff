#!/usr/bin/env bash
# Installs what is missing, builds Kelvane with the sanitizers and warnings as
# errors, runs every test, then every fuzz target for 30 seconds (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci --parallel "$(nproc)" --timeout 300

# Bounded fuzzing of every parser of tool output and files, when clang is there.
if command -v clang++ >/dev/null 2>&1; then
  bash scripts/fuzz.sh 30
else
  echo "test: clang is missing, the fuzz targets are not run" >&2
fi
