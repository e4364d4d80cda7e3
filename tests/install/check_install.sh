#!/usr/bin/env bash
# Installs the built project into a fresh prefix and checks what a user gets:
# only the public header, the libraries, the program and the package files;
# a shared library whose dynamic symbols are the public API only; and a
# separate CMake project that finds the package and links both libraries.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR CXX_COMPILER
set -euo pipefail
build="$1" source="$2" compiler="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

installed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
unexpected="$(grep -Ev '^(bin/kelvoran|include/kelvoran/kelvoran\.h|lib[^/]*(/[^/]+)?/(libkelvoran\.a|libkelvoran\.so(\.[0-9]+)*|cmake/kelvoran/kelvoran(Config|ConfigVersion|Targets|Targets-[a-z]+)\.cmake))$' <<<"$installed" || true)"
if [[ -n "$unexpected" ]]; then
    echo "installed beyond the header, libraries, program and package files:"
    echo "$unexpected"
    exit 1
fi
for wanted in bin/kelvoran include/kelvoran/kelvoran.h libkelvoran.a libkelvoran.so kelvoranConfig.cmake; do
    grep -q "$wanted\$" <<<"$installed" || { echo "not installed: $wanted"; exit 1; }
done

library="$(find "$prefix" -name 'libkelvoran.so' | head -n 1)"
exported="$(nm -D --defined-only "$library" | awk '{ $1 = ""; $2 = ""; print substr($0, 3) }' | c++filt)"
internal="$(grep -Ev '^((typeinfo|typeinfo name|vtable) for )?kelvoran::' <<<"$exported" || true)"
if [[ -n "$internal" ]]; then
    echo "the shared library exports more than the public API:"
    echo "$internal"
    exit 1
fi
for wanted in 'kelvoran::convert(' 'kelvoran::listStatements(' 'typeinfo for kelvoran::Report'; do
    grep -qF "$wanted" <<<"$exported" || { echo "not exported: $wanted"; exit 1; }
done

cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/out"
printf 'a;1;0\nb;1;1\nc;0;1\nd;1;1\n' >"$work/m.txt"
for program in consumer consumer_static; do
    "$work/consumer/$program" "$work/m.txt" "$work/out" | grep -qx 'kelvoran [0-9.]*: 6 statements' ||
        { echo "$program did not convert"; exit 1; }
done
[[ -f "$work/out/m.txt.phy" ]] || { echo "no PHYLIP file from the consumer"; exit 1; }
echo "installed, exported and linked as expected"
