#!/usr/bin/env bash
# Packaging: the manual page renders without warnings, cmake --install into a prefix
# serves a consumer project through find_package(tavrik), and the .deb holds the
# program, its gzipped manual page, the copyright file and the changelog, passes lintian
# without an error or a warning, installs with apt and runs.
set -euo pipefail
cd "$(dirname "$0")/../.."

need_packages groff-base man-db dpkg-dev file lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fails when a command printed anything on standard error.
quiet_stderr() {
    "$@" 2>"$work/stderr" >/dev/null
    if [ -s "$work/stderr" ]; then
        echo "warnings from: $*" >&2
        cat "$work/stderr" >&2
        return 1
    fi
}

echo "-- manual page"
quiet_stderr groff -man -ww -z doc/tavrik.1
quiet_stderr env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l doc/tavrik.1

# The build of the test command; configuring again finds dpkg-shlibdeps for the .deb.
cmake -S . -B build -DTAVRIK_WERROR=ON >/dev/null
cmake --build build -j

echo "-- install into a prefix"
prefix="$work/prefix"
cmake --install build --prefix "$prefix" >/dev/null
for f in bin/tavrik share/man/man1/tavrik.1 include/tavrik/tavrik.h lib/libtavrik_core.a \
         lib/cmake/tavrik/tavrik-config.cmake lib/cmake/tavrik/tavrik-config-version.cmake; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
# Only the public header is installed; the internals stay private.
[ "$(find "$prefix/include" -type f | wc -l)" -eq 1 ] || { find "$prefix/include" >&2; exit 1; }
[ "$(MANPATH="$prefix/share/man" man -w tavrik)" = "$prefix/share/man/man1/tavrik.1" ]
"$prefix/bin/tavrik" -e examples/sjis.txt | cmp - examples/euc.txt

echo "-- consumer project against the prefix"
cmake -S examples/library -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/line_codes" examples/mixed.txt >"$work/line_codes.out"
printf '%s\n' sjis euc jis ascii sjis euc sjis euc | diff - <(cut -f1 "$work/line_codes.out")
"$prefix/bin/tavrik" -e examples/mixed.txt | diff - <(cut -f2- "$work/line_codes.out")

echo "-- .deb"
rm -f build/tavrik_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(echo build/tavrik_*.deb)
[ -f "$deb" ] || { echo "no .deb built" >&2; exit 1; }
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/deb-files"
printf '%s\n' ./usr/bin/tavrik ./usr/share/doc/tavrik/changelog.gz ./usr/share/doc/tavrik/copyright \
    ./usr/share/man/man1/tavrik.1.gz | diff - "$work/deb-files"
dpkg-deb -x "$deb" "$work/deb"
gzip -dc "$work/deb/usr/share/man/man1/tavrik.1.gz" | cmp - doc/tavrik.1
gzip -dc "$work/deb/usr/share/doc/tavrik/changelog.gz" | cmp - packaging/deb/changelog
cmp "$work/deb/usr/share/doc/tavrik/copyright" packaging/deb/copyright
# Any error or warning fails; a tag that cannot be met would need an override shipped in
# the package, with its reason in a comment above it.
lintian --allow-root --fail-on error,warning "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = tavrik ]
dpkg-deb -f "$deb" Depends | grep -q 'libc6'
if dpkg -s tavrik >/dev/null 2>&1; then
    echo "a tavrik package is installed already; not replacing it" >&2
    exit 1
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
status=0
{ [ "$(command -v tavrik)" = /usr/bin/tavrik ] && tavrik -e examples/sjis.txt | cmp - examples/euc.txt \
  && [ "$(man -w tavrik)" = /usr/share/man/man1/tavrik.1.gz ]; } || status=1
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tavrik >/dev/null
exit "$status"
