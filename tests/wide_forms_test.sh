#!/usr/bin/env bash
# The wider forms of the scanner are compiled for instructions that not
# every x86-64 processor has, in files that also compile the headers'
# shared inline functions and templates.  The linker keeps one copy of
# each of those, from any file: were one built for AVX2, a processor
# without it would fault in code the narrow forms call.  This reads the
# wide forms' object files and fails on any function outside the form's
# own namespace that uses an instruction beyond baseline x86-64.
# Needs objdump (binutils); exits 77 (a skip) without it, or where the
# build holds no wide form (another architecture, a portable build).
set -euo pipefail
usage='usage: tests/wide_forms_test.sh OBJECT...   (the scan library'"'"'s object files)'
case "${1:-}" in
-h | --help) echo "$usage"; exit 0 ;;
'' | -*) echo "$usage" >&2; exit 2 ;;
esac
command -v objdump >/dev/null || { echo "wide forms: skipped, no objdump (Debian's binutils)"; exit 77; }
# ymm, zmm and mask registers, VEX and EVEX instructions (all begin with
# v), BMI1/BMI2, POPCNT and LZCNT.  TZCNT is left out: it is how objdump
# shows the "rep bsf" that baseline code uses where the two agree.
beyond='%[yz]mm|%k[0-7]|^v|^(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|popcnt|lzcnt)[a-z]?$'
checked=0 failed=0
for object in "$@"; do
    case $(basename "$object") in
    form_avx2.cpp.o) form=avx2 ;;
    form_avx512.cpp.o) form=avx512 ;;
    *) continue ;;
    esac
    found=$(objdump -d -C --no-show-raw-insn "$object" | awk -v own="smalltools::$form::" -v beyond="$beyond" '
        /^[0-9a-f]+ <.*>:$/ {
            name = substr($0, index($0, "<") + 1); shared = index(name, own) == 0
            if (!shared) owned++
            next
        }
        shared && NF >= 2 {
            split($0, parts, "\t"); split(parts[2], words, " ")
            if (words[1] ~ beyond || parts[2] ~ beyond) print name ": " parts[2]
        }
        END { if (owned == 0) print "EMPTY" }')
    if [ "$found" = EMPTY ]; then
        continue
    fi
    checked=$((checked + 1))
    if [ -n "$found" ]; then
        echo "wide forms: $form's object builds shared code for its instructions:"
        head -n 20 <<<"$found"
        failed=1
    fi
done
[ "$checked" -gt 0 ] || { echo "wide forms: skipped, the build holds no wide form"; exit 77; }
[ "$failed" -eq 0 ] && echo "wide forms: $checked objects, no shared function built for their instructions"
exit "$failed"
