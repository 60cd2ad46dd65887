#!/usr/bin/env bash
# End-to-end timings of the built programs on large generated inputs, each
# beside what it is compared with, output to a file: stacker against a
# loop of one-line writes; flipper on a regular file (the file path, in
# ranges with threads) against cat and tac, and its reads and writes
# alone against cat, through a pipe (the stream path) against tac and
# against cat | cat, its output through a pipe into cat against cat |
# cat, the two paths on two CPUs and on one, each narrower form of the
# scanner against the one the program chooses, a scanf/printf reversal
# and one with std::from_chars and std::to_chars; and the peak memory.
# Each line gives the median time of each command and the median of the
# pairs' ratios, first to second: the ratio is the figure to compare on a
# machine whose speed drifts.  The work files are made under TMPDIR
# (default /tmp), so TMPDIR=/dev/shm times the file path on tmpfs.  Needs awk, tac, dd, taskset (util-linux)
# and /usr/bin/time (Debian's time package) for the peak memory.
set -euo pipefail
usage() {
    cat <<'EOF'
usage: bench/e2e.sh [BUILD_DIR [PORTABLE_BUILD_DIR]]
  BUILD_DIR defaults to build/release; PORTABLE_BUILD_DIR, if given (or if
  build/portable exists), adds the plain C++ scanner's flipper beside the
  chosen form's, and build/form-sse2 and build/form-avx2 (the presets of
  those names), where built, add theirs.  RUNS (default 7) sets the number
  of interleaved pairs.
EOF
}
case "${1:-}" in
-h | --help) usage; exit 0 ;;
-*) usage >&2; exit 2 ;;
esac
[ $# -le 2 ] || { usage >&2; exit 2; }
for dir in "$@"; do
    [ -d "$dir" ] || { echo "bench/e2e.sh: no folder $dir" >&2; usage >&2; exit 2; }
done
runs=${RUNS:-7}
case "$runs" in
'' | *[!0-9]* | 0) echo "bench/e2e.sh: RUNS must be a whole number above 0" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
portable=${2:+$(realpath "$2")}
[ -z "$portable" ] && [ -x "$root/build/portable/flipper/flipper" ] && portable=$root/build/portable
narrower=()  # FORM:BUILD_DIR of each build that stops the choice at FORM
for form in sse2 avx2; do
    [ -x "$root/build/form-$form/flipper/flipper" ] && narrower+=("$form:$root/build/form-$form")
done
for program in stacker/stacker flipper/flipper bench/line_floor bench/file_floor \
    bench/flipper_scanf bench/flipper_charconv; do
    [ -x "$build/$program" ] || { echo "bench/e2e.sh: no $build/$program; build the release preset" >&2; exit 1; }
done
# The CPUs this script may run on (run it under taskset to choose); the
# file path is also timed on the first 2, 4 and 8 of them, and the two
# paths on the first two and on the first.
cpus=$(taskset -pc $$ | sed 's/.*: //')
first_cpus() {  # N: the first N of them, as a list for taskset
    awk -v list="$cpus" -v want="$1" 'BEGIN {
        n = split(list, parts, ","); got = ""; count = 0
        for (i = 1; i <= n && count < want; i++) {
            m = split(parts[i], ends, "-"); to = m > 1 ? ends[2] : ends[1]
            for (c = ends[1]; c <= to && count < want; c++) { got = got (count ? "," : "") c; count++ }
        }
        print got }'
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs INPUT COMMAND... once, output to a file; fails unless the command
# exits 0 and writes something; prints the time in milliseconds.  The last
# run's output is removed first, outside the timing: the shell's truncating
# the 100 MB it left in the page cache took 40 to 130 ms on this kind of
# machine, which is neither command's work and was added to both.
run_ms() {
    local input=$1 start end
    shift
    rm -f "$work/out"
    start=$(date +%s%N)
    if ! "$@" <"$input" >"$work/out" 2>"$work/err"; then
        echo "bench/e2e.sh: failed: $* <$input: $(head -c 200 "$work/err")" >&2
        exit 1
    fi
    end=$(date +%s%N)
    [ -s "$work/out" ] || { echo "bench/e2e.sh: no output from $*" >&2; exit 1; }
    echo $(((end - start) / 1000000))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# pair LABEL INPUT_A "COMMAND A" INPUT_B "COMMAND B": RUNS interleaved runs.
pair() {
    local label=$1 input_a=$2 command_a=$3 input_b=$4 command_b=$5 a b
    : >"$work/a"; : >"$work/b"; : >"$work/r"
    for i in $(seq "$runs"); do
        # Each goes first in half the pairs, so neither always runs on
        # what the other left in the caches.
        if [ $((i % 2)) -eq 1 ]; then
            a=$(run_ms "$input_a" $command_a)
            b=$(run_ms "$input_b" $command_b)
        else
            b=$(run_ms "$input_b" $command_b)
            a=$(run_ms "$input_a" $command_a)
        fi
        echo "$a" >>"$work/a"; echo "$b" >>"$work/b"
        awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/r"
    done
    printf '%-44s %6d ms %6d ms  ratio %s (%s to %s)\n' "$label" "$(median <"$work/a")" \
        "$(median <"$work/b")" "$(median <"$work/r")" "$(sort -g "$work/r" | head -1)" \
        "$(sort -g "$work/r" | tail -1)"
}

peak_kib() {  # INPUT COMMAND...: the peak resident memory in KiB
    local input=$1
    shift
    if ! /usr/bin/time -f %M -o "$work/time" "$@" <"$input" >/dev/null 2>"$work/err"; then
        echo "bench/e2e.sh: failed: $* <$input: $(head -c 200 "$work/err")" >&2
        exit 1
    fi
    tail -n 1 "$work/time"
}

awk 'BEGIN { srand(1); for (i = 0; i < 1000000; i++) {
        s = int(rand() * 4294967295) - 2147483647; if (s == 0) s = 1
        printf "%d %d\n", int(rand() * 4294967295) - 2147483647, s }
      print "0 0" }' >"$work/men"
# stacker's listing is checked once against sort(1)'s stable sort by
# weight, and its last line must be a height of 1 or more.
"$build/stacker/stacker" <"$work/men" >"$work/out"
head -n -1 "$work/men" | sort -s -n -k1,1 | tr ' ' '-' >"$work/expected"
{ cat "$work/out"; echo; } | head -n -1 | cmp -s - "$work/expected" &&
    tail -n 1 "$work/out" | grep -qE '^[1-9][0-9]*$' ||
    { echo "bench/e2e.sh: stacker's listing differs from sort's" >&2; exit 1; }
rm -f "$work/expected"
pair "stacker, 10^6 random men / line floor" "$work/men" "$build/stacker/stacker" \
    /dev/null "$build/bench/line_floor 1000000"

# The three shapes, each with the same numbers one per line for tac.
awk 'BEGIN { srand(2); for (i = 0; i < 10000000; i++)
        printf "%d\n", int(rand() * 4294967296) - 2147483648 }' >"$work/random.tac"
awk 'BEGIN { srand(3); for (i = 0; i < 10000000; i++) printf "%d\n", int(rand() * 100) }' \
    >"$work/short.tac"
awk 'BEGIN { srand(4); for (i = 0; i < 10000000; i++)
        printf "%d\r\n", int(rand() * 4294967296) - 2147483648 }' >"$work/crlf.tac"
{ echo 10000000; tr '\n' ' ' <"$work/random.tac"; } >"$work/random"
{ echo 10000000; tr '\n' ' ' <"$work/short.tac"; } >"$work/short"
{ printf '10000000\r\n'; cat "$work/crlf.tac"; } >"$work/crlf"

# A regular file takes the file path (ranges, threads); through a pipe
# from cat, the stream path.  cat of the file to a file is the floor for
# any filter that rewrites all of its input (GNU cat copies it in the
# kernel, with copy_file_range).
pipe_flipper=$work/through_pipe
printf '#!/bin/sh\ncat "$1" | exec %s\n' "$build/flipper/flipper" >"$pipe_flipper"
pipe_cat=$work/cat_through_pipe
printf '#!/bin/sh\ncat "$1" | exec cat\n' >"$pipe_cat"
# And the file path's output through a pipe into cat, beside cat | cat.
flipper_into_cat=$work/flipper_into_cat
printf '#!/bin/sh\n%s | exec cat\n' "$build/flipper/flipper" >"$flipper_into_cat"
cat_into_cat=$work/cat_into_cat
printf '#!/bin/sh\ncat | exec cat\n' >"$cat_into_cat"
chmod +x "$pipe_flipper" "$pipe_cat" "$flipper_into_cat" "$cat_into_cat"

# Each path's output is checked once on each shape against tac's.
for shape in random short crlf; do
    tac "$work/$shape.tac" | tr -d '\r' | tr '\n' ' ' >"$work/expected"
    "$build/flipper/flipper" <"$work/$shape" | cmp -s - "$work/expected" &&
        "$pipe_flipper" "$work/$shape" | cmp -s - "$work/expected" ||
        { echo "bench/e2e.sh: flipper's output on $shape differs from tac's" >&2; exit 1; }
done
rm -f "$work/expected"

echo "CPUs: $cpus ($(nproc) usable)"
pair "flipper file path / cat, 10^7 random" "$work/random" "$build/flipper/flipper" \
    "$work/random" cat
# dd copies through user space, as flipper must: the fair copy to compare.
pair "flipper file path / dd bs=1M, 10^7 random" "$work/random" "$build/flipper/flipper" \
    "$work/random" "dd bs=1M status=none"
# The file path on 2, 4 and 8 of those CPUs, each beside cat on the same;
# and its reads and writes alone (file_floor: the same system calls on the
# same threads, nothing scanned), the least it could take there.
for n in 2 4 8; do
    list=$(first_cpus $n)
    if [ "$(echo "$list" | tr ',' '\n' | wc -l)" -ne $n ]; then
        echo "(the rows with $n CPUs left out: this script may run on fewer)"
        continue
    fi
    pair "flipper file path / cat, 10^7 random, $n CPUs" "$work/random" \
        "taskset -c $list $build/flipper/flipper" "$work/random" "taskset -c $list cat"
    pair "its reads and writes alone / cat, $n CPUs" "$work/random" \
        "taskset -c $list $build/bench/file_floor" "$work/random" "taskset -c $list cat"
done
for shape in random short crlf; do
    pair "flipper file path / tac, 10^7 $shape" "$work/$shape" "$build/flipper/flipper" \
        "$work/$shape.tac" tac
    pair "flipper stream path (pipe) / tac, $shape" /dev/null "$pipe_flipper $work/$shape" \
        "$work/$shape.tac" tac
done
two=$(first_cpus 2)
one=${two%%,*}
if [ "$two" != "$one" ]; then
    pair "flipper file / stream path, CPUs $two" "$work/random" \
        "taskset -c $two $build/flipper/flipper" /dev/null "taskset -c $two $pipe_flipper $work/random"
    pair "flipper stream path / cat | cat, CPUs $two" /dev/null \
        "taskset -c $two $pipe_flipper $work/random" /dev/null "taskset -c $two $pipe_cat $work/random"
    pair "flipper file path | cat / cat | cat, CPUs $two" "$work/random" \
        "taskset -c $two $flipper_into_cat" "$work/random" "taskset -c $two $cat_into_cat"
fi
pair "flipper file / stream path, CPU $one alone" "$work/random" \
    "taskset -c $one $build/flipper/flipper" /dev/null "taskset -c $one $pipe_flipper $work/random"
if [ -n "$portable" ]; then
    pair "flipper plain C++ / chosen form, 10^7 random" "$work/random" \
        "$portable/flipper/flipper" "$work/random" "$build/flipper/flipper"
fi
# Each narrower form on the file path's two CPUs, where the scans weigh
# most, and on the stream path's one.
for entry in "${narrower[@]}"; do
    form=${entry%%:*} dir=${entry#*:}
    "$dir/flipper/flipper" <"$work/random" | cmp -s - <("$build/flipper/flipper" <"$work/random") ||
        { echo "bench/e2e.sh: the $form form's output differs from the chosen form's" >&2; exit 1; }
    pipe_form=$work/through_pipe_$form
    printf '#!/bin/sh\ncat "$1" | exec %s\n' "$dir/flipper/flipper" >"$pipe_form"
    chmod +x "$pipe_form"
    pair "flipper $form form / chosen, file, CPUs $two" "$work/random" \
        "taskset -c $two $dir/flipper/flipper" "$work/random" "taskset -c $two $build/flipper/flipper"
    pair "flipper $form form / chosen, pipe, CPU $one" /dev/null \
        "taskset -c $one $pipe_form $work/random" /dev/null "taskset -c $one $pipe_flipper $work/random"
done
# The baseline must give the same bytes, or the comparison means nothing.
"$build/bench/flipper_scanf" <"$work/random" | cmp -s - <("$build/flipper/flipper" <"$work/random") ||
    { echo "bench/e2e.sh: the scanf-printf baseline's output differs from flipper's" >&2; exit 1; }
pair "flipper / scanf-printf baseline, 10^7 random" "$work/random" \
    "$build/flipper/flipper" "$work/random" "$build/bench/flipper_scanf"
"$build/bench/flipper_charconv" <"$work/random" | cmp -s - <("$build/flipper/flipper" <"$work/random") ||
    { echo "bench/e2e.sh: the from_chars-to_chars baseline's output differs from flipper's" >&2; exit 1; }
# Both through a pipe on one CPU: the baseline has no file path.
pipe_charconv=$work/charconv_through_pipe
printf '#!/bin/sh\ncat "$1" | exec %s\n' "$build/bench/flipper_charconv" >"$pipe_charconv"
chmod +x "$pipe_charconv"
pair "flipper stream / from_chars-to_chars, CPU $one" /dev/null \
    "taskset -c $one $pipe_flipper $work/random" /dev/null "taskset -c $one $pipe_charconv $work/random"

if [ -x /usr/bin/time ]; then
    # Each into a variable first, so that a failed run stops the script.
    kib=$(peak_kib "$work/random" "$build/flipper/flipper")
    printf '%-44s %6d KiB\n' "flipper file path peak memory, 10^7 numbers" "$kib"
    kib=$(peak_kib /dev/null "$pipe_flipper" "$work/random")
    printf '%-44s %6d KiB (the numbers: %d KiB)\n' "flipper stream path peak memory, 10^7" \
        "$kib" $((40000000 / 1024))
    { echo 50000000; for _ in 1 2 3 4 5; do tr '\n' ' ' <"$work/random.tac"; done; } >"$work/random5"
    kib=$(peak_kib "$work/random5" "$build/flipper/flipper")
    printf '%-44s %6d KiB\n' "flipper file path peak memory, 5*10^7 numbers" "$kib"
    rm -f "$work/random5"
    awk 'BEGIN { srand(5); for (i = 0; i < 10000000; i++) {
            s = int(rand() * 4294967295) - 2147483647; if (s == 0) s = 1
            printf "%d %d\n", int(rand() * 4294967295) - 2147483647, s }
          print "0 0" }' >"$work/men"
    kib=$(peak_kib "$work/men" "$build/stacker/stacker")
    printf '%-44s %6.1f bytes a man\n' "stacker peak memory, 10^7 men" \
        "$(awk -v k="$kib" 'BEGIN { print k * 1024 / 1e7 }')"
else
    echo "peak memory: not measured, /usr/bin/time missing (Debian's time package)"
fi
