#!/usr/bin/env bash
# Runs one fuzz target for as long as asked, from its committed seeds.
# Usage: fuzz/run.sh TARGET SECONDS [BUILD_DIR]
#   TARGET: scan, tower, stacker, flipper or file_path; BUILD_DIR defaults to the
#   repository's build/fuzz, built by the fuzz preset.
# New inputs go to a scratch folder, so the committed seeds stay as they are;
# a crash leaves its input in BUILD_DIR (crash-*, leak-*) and a non-zero exit.
set -euo pipefail
targets="scan tower stacker flipper file_path"
usage() {
    echo "usage: fuzz/run.sh TARGET SECONDS [BUILD_DIR]"
    echo "  TARGET: one of $targets; SECONDS: a whole number above 0"
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
esac
[ $# -ge 2 ] && [ $# -le 3 ] || { usage >&2; exit 2; }
target=$1
seconds=$2
case " $targets " in
*" $target "*) ;;
*) echo "fuzz/run.sh: no target $target" >&2; usage >&2; exit 2 ;;
esac
case "$seconds" in
'' | *[!0-9]* | 0) echo "fuzz/run.sh: SECONDS must be a whole number above 0, not $seconds" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
build=${3:-$here/../build/fuzz}
if [ ! -d "$build" ]; then
    echo "fuzz/run.sh: no folder $build; make the fuzz build with: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 2
fi
build=$(realpath "$build")
binary=$build/fuzz/${target}_fuzz
if [ ! -x "$binary" ]; then
    echo "fuzz/run.sh: no $binary; build it with: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" -max_total_time="$seconds" -print_final_stats=1 \
    -detect_leaks=1 -artifact_prefix="$build/" "$work" "$here/corpus/$target"
