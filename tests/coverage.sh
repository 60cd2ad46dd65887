#!/usr/bin/env bash
# Line and branch coverage of the programs' own code by the whole test
# suite: builds the coverage preset, runs every test, prints the report.
# Usage: tests/coverage.sh [--show FILE]   (--show: the annotated source)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
rm -rf "$build/profiles"
cmake --workflow --preset coverage >/dev/null
llvm-profdata-14 merge -sparse "$build"/profiles/*.profraw -o "$build/merged.profdata"
objects=("$build/stacker/stacker" -object "$build/flipper/flipper"
         -object "$build/probe/probe" -object "$build/tests/unit_tests")
sources=(common stacker flipper probe)
if [ "${1:-}" = --show ]; then
    llvm-cov-14 show -instr-profile "$build/merged.profdata" -show-branches=count \
        "${objects[@]}" "$2"
else
    llvm-cov-14 report -instr-profile "$build/merged.profdata" -show-branch-summary \
        "${objects[@]}" "${sources[@]}"
fi
