#!/usr/bin/env bash
# Runs one fuzz target for as long as asked, from its committed seeds.
# Usage: fuzz/run.sh TARGET SECONDS [BUILD_DIR]
#   TARGET: scan, tower, stacker or flipper; BUILD_DIR defaults to build/fuzz.
# New inputs go to a scratch folder, so the committed seeds stay as they are;
# a crash leaves its input in BUILD_DIR (crash-*, leak-*) and a non-zero exit.
set -euo pipefail
target=$1
seconds=$2
build=${3:-build/fuzz}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -detect_leaks=1 -artifact_prefix="$build/" "$work" "$here/corpus/$target"
