#!/usr/bin/env bash
# RAR listing benchmark: what kelvane-cli adds on top of bsdtar, the tool that lists RAR.
#
# Builds kelvane-cli (RelWithDebInfo) and, in a temporary folder, writes two RAR5 archives
# with bench/common/make-stored-rar5.py (no program on Debian writes RAR):
#   - million.rar: 1,000,000 small files in nested folders of 10;
#   - large.rar: a few large files (KELVANE_BENCH_RAR_LARGE="COUNT MEBIBYTES", by default
#     "3 1024", 3 GiB of content).
# For each, one run of
#   - the floor: bsdtar -tvf A | cat > /dev/null (bsdtar's listing, read by a reader),
#   - kelvane-cli list --stats --quiet A,
# and, with KELVANE_BENCH_RAR_LSAR=1, lsar -j on the million (the unarchiver's listing, for
# comparison: about two minutes and several GB of memory).
# Prints the times, the ratio kelvane/floor and the peak resident memory of each.
# Goals: ratio <= 1.25; kelvane-cli's peak <= 300 MB; and the large archive listed in about
# the time of the million's header walk, not in the time its content takes to read.
# Ratios come from one run; the generated data is removed at the end.
# Usage: bench/listing/list-rar.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${KELVANE_BENCH_BUILD:-$root/build/listing-release}"
cli="$build/cli/kelvane-cli"

echo "== building kelvane-cli (RelWithDebInfo) in $build"
build_log="$(mktemp)"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVANE_BUILD_TESTS=OFF -DKELVANE_BUILD_BENCH=OFF &&
    cmake --build "$build" --target kelvane-cli -j2; } > "$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
peak_mb() { awk '{ printf "%.1f", $1 / 1024 }' "$1"; }

read -r -a large <<< "${KELVANE_BENCH_RAR_LARGE:-3 1024}"
echo "== generating million.rar and large.rar (${large[0]} x ${large[1]} MiB) in $work"
python3 "$root/bench/common/make-stored-rar5.py" "$work/million.rar" --million 1000000
python3 "$root/bench/common/make-stored-rar5.py" "$work/large.rar" --large "${large[0]}" "${large[1]}"
ls -l "$work"/*.rar

floor_run() { /usr/bin/time -f %M -o "$work/floor.rss" bsdtar -tvf "$1" | cat > /dev/null; }
kelvane_run() {
    /usr/bin/time -f %M -o "$work/kelvane.rss" "$cli" list --stats --quiet "$1" > "$work/stats.json"
}
for archive in "$work/million.rar" "$work/large.rar"; do
    # Both runs read the archive from the page cache, not the first one from the disk.
    cat "$archive" > /dev/null
    floor=$(seconds floor_run "$archive")
    kelvane=$(seconds kelvane_run "$archive")
    echo "$(basename "$archive"): bsdtar -tvf ${floor}s, kelvane ${kelvane}s, ratio" \
        "$(ratio "$kelvane" "$floor") (goal <= 1.25); peak kelvane $(peak_mb "$work/kelvane.rss") MB" \
        "(goal <= 300), bsdtar $(peak_mb "$work/floor.rss") MB; $(cat "$work/stats.json")"
done
[[ "${KELVANE_BENCH_RAR_LSAR:-0}" == 1 ]] || exit 0
unarchiver=$(seconds /usr/bin/time -f %M -o "$work/lsar.rss" lsar -j "$work/million.rar")
echo "million.rar through lsar -j: ${unarchiver}s, peak $(peak_mb "$work/lsar.rss") MB"
