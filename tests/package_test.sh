#!/usr/bin/env bash
# Installs from a release build into a scratch prefix, makes the Debian
# package, unpacks it, and runs each unpacked program on its example.
# Usage: tests/package_test.sh [BUILD_DIR]   (default build/release, built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mandoc -T lint -W warning man/*.1

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for f in bin/stacker bin/flipper bin/probe share/man/man1/stacker.1 \
         share/man/man1/flipper.1 share/man/man1/probe.1; do
    [ -e "$scratch/prefix/$f" ] || { echo "install: $f missing"; exit 1; }
done

(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Maintainer Depends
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
