#!/usr/bin/env bash
# The documents say what the programs do: every example in the README and
# in the manual pages is run as it stands, with the built programs first
# on PATH, from the tree, and must print exactly what it shows (a "$"
# right after the output is the next prompt: no line end there; probe's
# address line, the fifth, is any number); no document quotes a figure
# that goes stale, such as the number of tests; and the parts of
# flipper's messages that
# the README's table and flipper(1) quote must be what the program says,
# so that a message cannot change in one place only.
# Needs awk and grep.
set -euo pipefail
usage='usage: tests/docs_test.sh BUILD_DIR   (a built tree: BUILD_DIR/stacker/stacker, ...)'
case "${1:-}" in
-h | --help) echo "$usage"; exit 0 ;;
'' | -*) echo "$usage" >&2; exit 2 ;;
esac
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
for program in stacker flipper probe; do
    [ -x "$build/$program/$program" ] || { echo "tests/docs_test.sh: no $build/$program/$program" >&2; exit 2; }
done
export PATH="$build/stacker:$build/flipper:$build/probe:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The examples of a document, as the text it shows: the README's blocks
# indented by four spaces that begin with "$ ", the manual pages'
# literal displays; mdoc's escapes for a quote and a backslash undone.
examples() {
    awk '
        FILENAME ~ /\.md$/ {
            if ($0 ~ /^    /) {
                line = substr($0, 5)
                if (!inside && line ~ /^\$ /) inside = 1
                if (inside) print line
            } else if (inside) { print "\f"; inside = 0 }
            next
        }
        /^\.Bd -literal/ { inside = 1; next }
        /^\.Ed/ { if (inside) print "\f"; inside = 0; next }
        inside { gsub(/\\\(dq/, "\""); gsub(/\\e/, "\\"); print }
        END { if (inside) print "\f" }' "$@"
}

# Splits the examples into commands and the text each shows, then runs
# each and compares.
examples "$root/README.md" "$root"/man/*.1 >"$work/all"
awk -v dir="$work" '
    function flush() {
        if (command == "") return
        if (shown ~ /\$$/) sub(/\$$/, "", shown)
        else shown = shown "\n"
        n++
        printf "%s", command > (dir "/command." n); close(dir "/command." n)
        printf "%s", shown > (dir "/shown." n); close(dir "/shown." n)
        command = ""; shown = ""
    }
    /^\f$/ { flush(); next }
    /^\$ / { flush(); command = substr($0, 3); have = 0; next }
    command != "" { shown = have ? shown "\n" $0 : $0; have = 1 }
    END { flush(); print n > (dir "/count") }' "$work/all"
count=$(cat "$work/count")
[ "$count" -ge 8 ] || { echo "tests/docs_test.sh: only $count examples found" >&2; exit 1; }
for i in $(seq "$count"); do
    command=$(cat "$work/command.$i")
    # Run from the tree, as the README's quick start is; a program named
    # by its place in the release build is the one in the build tested.
    (cd "$root" && sh -c "${command//build\/release\//$build/}") >"$work/got.$i" 2>&1 </dev/null || true
    if [ "$command" = probe ]; then
        for f in got shown; do
            sed -E '5s/^-?[0-9]+$/@/' "$work/$f.$i" >"$work/$f.$i.masked"
            mv "$work/$f.$i.masked" "$work/$f.$i"
        done
    fi
    if cmp -s "$work/got.$i" "$work/shown.$i"; then
        echo "example: $command"
    else
        echo "example differs: $command"
        echo "  shown: $(od -c "$work/shown.$i" | head -5)"
        echo "  got:   $(od -c "$work/got.$i" | head -5)"
        failed=1
    fi
done

# The suite's count of tests changes with every test added: a document
# that quotes it goes stale.
if grep -nE 'tests failed out of [0-9]' "$root/README.md" "$root/docs/DEVELOPING.md"; then
    echo "docs: a document quotes the number of tests, which goes stale"
    failed=1
fi

# Each message part the README's table and flipper(1) quote, from the
# input that brings it.
# The README's table of messages, and flipper(1)'s list of them.
grep '^|' "$root/README.md" >"$work/README table"
sed -n '/^\.Sh EXIT STATUS/,/^\.Sh /p' "$root/man/flipper.1" |
    sed -e 's/\\(dq/"/g' -e 's/\\e/\\/g' >"$work/flipper(1) EXIT STATUS"
while IFS='|' read -r input prefix; do
    message=$(printf '%s' "$input" | flipper 2>&1 >/dev/null || true)
    part=${message#"$prefix"}
    if [ "$part" = "$message" ]; then
        echo "message: for '$input', \"$message\" does not begin \"$prefix\""
        failed=1
        continue
    fi
    for document in "$work/README table" "$work/flipper(1) EXIT STATUS"; do
        if ! grep -qF -- "$part" "$document"; then
            echo "message: \"$part\" (for '$input') is not in the $(basename "$document")"
            failed=1
        fi
    done
done <<'EOF'
|flipper: expected a count of numbers, found 
a|flipper: expected a count of numbers, found 
-1|flipper: expected a count of numbers, found 
9223372036854775808|flipper: expected a count of numbers, found 
3 1 2|flipper: expected 3 numbers, read 2: 
3 1 x|flipper: expected 3 numbers, read 1: 
3 1 2147483648|flipper: expected 3 numbers, read 1: 
EOF
[ "$failed" -eq 0 ] && echo "docs: every example and quoted message as the programs give them"
exit "$failed"
