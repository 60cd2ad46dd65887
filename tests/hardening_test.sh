#!/usr/bin/env bash
# What the build promises a package user, read off the built files: each
# program position-independent, bound at load (BIND_NOW) with its
# relocations read-only after (RELRO), with the stack protector and the C
# library's fortified calls in it; each manual page gzipped with no name
# and no time in its header, so that the bytes depend only on the text.
# Needs readelf (binutils) and od; exits 77 (a skip) without them.
set -euo pipefail
usage='usage: tests/hardening_test.sh BUILD_DIR   (a built tree: BUILD_DIR/stacker/stacker, ...)'
case "${1:-}" in
-h | --help) echo "$usage"; exit 0 ;;
'' | -*) echo "$usage" >&2; exit 2 ;;
esac
build=$1
for tool in readelf od; do
    command -v "$tool" >/dev/null || { echo "hardening: skipped, no $tool (Debian's binutils)"; exit 77; }
done
failed=0
fail() { echo "hardening: $1"; failed=1; }

for program in stacker flipper probe; do
    binary=$build/$program/$program
    [ -x "$binary" ] || { echo "hardening: no $binary" >&2; exit 2; }
    readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
    readelf -d "$binary" | grep -Eq 'FLAGS.*(BIND_NOW| NOW)' || fail "$program is not bound at load (-z now)"
    readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations (-z relro)"
    symbols=$(readelf --dyn-syms -W "$binary")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq '__[a-z]+_chk(@| |$)' <<<"$symbols" || fail "$program calls no fortified function"
done

for page in "$build"/man/*.1.gz; do
    [ -f "$page" ] || { echo "hardening: no manual pages in $build/man" >&2; exit 2; }
    # RFC 1952: byte 3 holds the flags (8 for a stored name), bytes 4 to 7
    # the time.
    read -r flags t1 t2 t3 t4 < <(od -An -tu1 -j3 -N5 "$page")
    [ $((flags & 8)) -eq 0 ] || fail "$(basename "$page") stores its file name"
    [ "$t1$t2$t3$t4" = 0000 ] || fail "$(basename "$page") stores a time"
done

[ "$failed" -eq 0 ] && echo "hardening: PIE, BIND_NOW, RELRO, stack protector, fortified calls; manual pages with no name or time"
exit "$failed"
