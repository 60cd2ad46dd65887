#!/usr/bin/env bash
# Line and branch coverage of the programs' own code by the whole test
# suite: builds the coverage preset, runs every test, prints the report.
# Usage: tests/coverage.sh [--show FILE]   (--show: the annotated source,
# from the last run's profile, or a new one if there is none)
# Needs clang and llvm-14.
set -euo pipefail
usage='usage: tests/coverage.sh [--show FILE]'
case "$#:${1:-}" in
0:) ;;
1:-h | 1:--help) echo "$usage"; exit 0 ;;
2:--show) [ -f "$2" ] || { echo "tests/coverage.sh: no file $2" >&2; exit 2; } ;;
*) echo "$usage" >&2; exit 2 ;;
esac
show=${2:+$(realpath "$2")}
# The tools first, before a build and a run of the whole suite.
for tool in clang++:clang llvm-profdata-14:llvm-14 llvm-cov-14:llvm-14; do
    command -v "${tool%%:*}" >/dev/null ||
        { echo "tests/coverage.sh: no ${tool%%:*}; install Debian's ${tool#*:} package" >&2; exit 1; }
done
cd "$(dirname "$0")/.."
build=$PWD/build/coverage
# Every instrumented process writes its raw profile here, whatever its
# working folder, never into the tree.
export LLVM_PROFILE_FILE=$build/profiles/%p-%m.profraw
if [ -z "$show" ] || [ ! -f "$build/merged.profdata" ]; then
    echo "coverage: building the coverage preset and running the whole suite (a few minutes)" >&2
    rm -rf "$build/profiles" "$build/merged.profdata"
    cmake --workflow --preset coverage >/dev/null
    echo "coverage: merging $(ls "$build"/profiles/*.profraw | wc -l) profiles" >&2
    llvm-profdata-14 merge -sparse "$build"/profiles/*.profraw -o "$build/merged.profdata"
else
    echo "coverage: the profile of the last run, $build/merged.profdata" >&2
fi
objects=("$build/stacker/stacker" -object "$build/flipper/flipper"
         -object "$build/probe/probe" -object "$build/tests/unit_tests")
sources=(common stacker flipper probe)
if [ -n "$show" ]; then
    llvm-cov-14 show -instr-profile "$build/merged.profdata" -show-branches=count \
        "${objects[@]}" "$show"
else
    llvm-cov-14 report -instr-profile "$build/merged.profdata" -show-branch-summary \
        "${objects[@]}" "${sources[@]}"
fi
