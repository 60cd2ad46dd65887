#!/usr/bin/env bash
# Runs one fuzz target for as long as asked, from its committed seeds.
# Usage: fuzz/run.sh TARGET SECONDS [BUILD_DIR]
#   TARGET: scan, tower, stacker or flipper; BUILD_DIR defaults to the
#   repository's build/fuzz, built by the fuzz preset.
# New inputs go to a scratch folder, so the committed seeds stay as they are;
# a crash leaves its input in BUILD_DIR (crash-*, leak-*) and a non-zero exit.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: fuzz/run.sh TARGET SECONDS [BUILD_DIR]" >&2
    exit 2
fi
target=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${3:-$here/../build/fuzz}")
binary=$build/fuzz/${target}_fuzz
if [ ! -x "$binary" ]; then
    echo "fuzz/run.sh: no $binary; build it with: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" -max_total_time="$seconds" -print_final_stats=1 \
    -detect_leaks=1 -artifact_prefix="$build/" "$work" "$here/corpus/$target"
