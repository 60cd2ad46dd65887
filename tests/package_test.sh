#!/usr/bin/env bash
# The install and the Debian package: lints the manual pages, installs a
# release build into a scratch prefix, makes the package from two clean
# builds in different folders and checks they are byte for byte the same,
# runs lintian on it, and runs each program from the unpacked package on
# its example.
# Needs mandoc, dpkg-dev, file and lintian, and says which is missing.
set -euo pipefail
usage='usage: tests/package_test.sh [BUILD_DIR]   (default build/release, built)'
case "${1:-}" in
-h | --help) echo "$usage"; exit 0 ;;
-*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
[ -f "$build/CMakeCache.txt" ] ||
    { echo "tests/package_test.sh: $build is not a build folder; build the release preset" >&2; exit 2; }
build=$(realpath "$build")
cd "$root"
missing=()
for need in mandoc:mandoc dpkg-deb:dpkg-dev dpkg-parsechangelog:dpkg-dev dpkg-shlibdeps:dpkg-dev \
            file:file lintian:lintian cpack:cmake; do
    command -v "${need%%:*}" >/dev/null || missing+=("${need%%:*} (Debian package ${need#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
    printf 'tests/package_test.sh: missing %s\n' "${missing[@]}" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mandoc -T lint -W warning man/*.1

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for f in bin/stacker bin/flipper bin/probe share/man/man1/stacker.1.gz \
         share/man/man1/flipper.1.gz share/man/man1/probe.1.gz \
         share/doc/smalltools/copyright share/doc/smalltools/changelog.gz; do
    [ -e "$scratch/prefix/$f" ] || { echo "install: $f missing"; exit 1; }
done

# The package's time stamps come from the changelog's latest entry.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
debs=()
for where in one two/deeper; do
    dir=$scratch/$where
    cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=g++ -DSMALLTOOLS_TESTS=OFF \
        -DSMALLTOOLS_BENCH=OFF >/dev/null
    cmake --build "$dir" >/dev/null
    (cd "$dir" && cpack -G DEB >/dev/null)
    debs+=("$(ls "$dir"/*.deb)")
done
cmp "${debs[0]}" "${debs[1]}"
echo "package: two builds in different folders are byte for byte the same"
deb=${debs[0]}
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Maintainer Depends
lintian --fail-on error,warning,info --display-level '>=info' "$deb"
echo "package: lintian reports nothing, at info level too"

dpkg -x "$deb" "$scratch/root"
bin=$scratch/root/usr/bin
for program in stacker flipper; do
    "$bin/$program" <"examples/$program.txt" >"$scratch/$program.out"
    cmp "$scratch/$program.out" "examples/$program.expected"
    echo "$program from the package: output as expected"
done
"$bin/probe" >"$scratch/probe.out"
printf '5\n8\n1\n8\n@\n4\nEND' >"$scratch/probe.shape"
sed -E '5s/^-?[0-9]+$/@/' "$scratch/probe.out" | cmp - "$scratch/probe.shape"
echo "probe from the package: output as expected"
