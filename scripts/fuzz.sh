#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, 30 by
# default), two at a time, seeded from tests/data, the translation packs and the shared
# fixtures. Inputs the runs add stay in a temporary folder. Fails when a target finds a
# crash, an overrun, a leak or a hang; the input that did it is kept in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-30}"
build=build/fuzz
fixtures=../shared/fixtures

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKELVANE_BUILD_FUZZERS=ON -DKELVANE_BUILD_TESTS=OFF -DKELVANE_BUILD_BENCH=OFF >/dev/null
targets=(kelvane_fuzz_sevenzip_listing kelvane_fuzz_lsar_json kelvane_fuzz_tool_output
         kelvane_fuzz_translation_pack kelvane_fuzz_user_defaults kelvane_fuzz_lzfse_decoder)
cmake --build "$build" --target "${targets[@]}"

# Seed folders of each target, those that exist.
seeds_of() {
  local candidates=()
  case "$1" in
    kelvane_fuzz_sevenzip_listing) candidates=(tests/data/sevenzip) ;;
    kelvane_fuzz_lsar_json) candidates=(tests/data/lsar) ;;
    kelvane_fuzz_tool_output) candidates=(tests/data/sevenzip tests/data/lsar) ;;
    kelvane_fuzz_translation_pack) candidates=(resources/Localizations "$fixtures/lzfse") ;;
    kelvane_fuzz_user_defaults) candidates=(tests/data/lsar) ;;
    kelvane_fuzz_lzfse_decoder) candidates=("$fixtures/lzfse") ;;
  esac
  for folder in "${candidates[@]}"; do [[ -d "$folder" ]] && printf '%s\n' "$folder"; done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets that need files make them in the temporary folder; this one goes at the end.
export TMPDIR=$work
mkdir -p "$build/findings"

run_target() {
  local target=$1
  local corpus="$work/$target"
  mkdir -p "$corpus"
  local seeds
  mapfile -t seeds < <(seeds_of "$target")
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                 -artifact_prefix="$build/findings/$target-" -print_final_stats=1)
  [[ "$target" == kelvane_fuzz_lzfse_decoder ]] && options+=(-dict=tests/fuzz/LzfseDecoderFuzz.dict)
  if "$build/tests/fuzz/$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$work/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$target.log" | grep -o '[0-9]*$') runs, nothing found"
  else
    echo "fuzz: $target FOUND A FAULT:" >&2
    tail -40 "$work/$target.log" >&2
    return 1
  fi
}

status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for target in "${targets[@]:i:2}"; do
    run_target "$target" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
done
exit $status
