#!/usr/bin/env bash
# End-to-end timings of the built programs on large generated inputs.
# Usage: bench/e2e.sh [BUILD_DIR]   (default build/release)
# Prints the median wall time of five runs of each command, output to a file.
set -euo pipefail
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median_ms() {  # INPUT COMMAND...: median of five runs, in milliseconds
    local input=$1 times=() start end
    shift
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" <"$input" >"$work/out"
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

awk 'BEGIN { srand(1); for (i = 0; i < 1000000; i++) {
        s = int(rand() * 4294967295) - 2147483647; if (s == 0) s = 1
        printf "%d %d\n", int(rand() * 4294967295) - 2147483647, s }
      print "0 0" }' >"$work/men"
printf 'stacker, 10^6 random men:        %6d ms\n' \
    "$(median_ms "$work/men" "$build/stacker/stacker")"
printf 'floor, 10^6 lines, 1 write each: %6d ms\n' \
    "$(median_ms /dev/null "$build/bench/line_floor" 1000000)"

awk 'BEGIN { srand(2); for (i = 0; i < 10000000; i++)
        printf "%d\n", int(rand() * 4294967296) - 2147483648 }' >"$work/numbers"
{ echo 10000000; cat "$work/numbers"; } >"$work/counted"
printf 'flipper, 10^7 random numbers:    %6d ms\n' \
    "$(median_ms "$work/counted" "$build/flipper/flipper")"
printf 'tac, the same one per line:      %6d ms\n' \
    "$(median_ms "$work/numbers" tac)"
printf 'scanf/printf baseline:           %6d ms\n' \
    "$(median_ms "$work/counted" "$build/bench/flipper_scanf")"
printf 'flipper peak memory:             %6d KiB\n' \
    "$( { /usr/bin/time -f %M "$build/flipper/flipper" <"$work/counted" >/dev/null; } 2>&1 )"
