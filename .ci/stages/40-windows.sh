#!/usr/bin/env bash
# Windows stage: cross-compiles tavrik.exe with MinGW-w64 and runs the Linux-built tests of
# the executable against it under Wine, where every line end is 0x0D 0x0A.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The test binaries (in build/tests, built by .ci/run) that start the tool through
# TAVRIK_COMMAND. A name that is not built is skipped with a notice.
exec_tests=(tavrik_line_end_tests tavrik_cli_tests tavrik_matrix_tests tavrik_report_tests)

linux_build=build
win_build=build-win
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

if ! declare -F need_packages >/dev/null; then  # run on its own, outside .ci/run
    need_packages() {
        local missing=()
        for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
        if ((${#missing[@]})); then
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -qq && apt-get install -y -qq "${missing[@]}"
        fi
    }
fi
need_packages cmake make g++-mingw-w64-x86-64-posix wine64

cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAVRIK_WERROR=ON
cmake --build "$win_build" -j
exe="$PWD/$win_build/tavrik.exe"
case "$exe" in *' '*) echo "the path $exe holds a space; TAVRIK_COMMAND splits at spaces" >&2; exit 1 ;; esac

# A prefix of its own, so the stage neither needs nor changes ~/.wine. Without the DLL
# overrides the first start would offer to install Mono and Gecko.
export WINEPREFIX="$PWD/$win_build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# A persistent server, and Wine's services started here with no pipe of a test: services
# started by the first test run would inherit its pipes and hold them open.
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
echo "starting Wine in $WINEPREFIX"
"$wine" wineboot --init </dev/null >/dev/null 2>&1

# Static linking leaves only DLLs that every Windows system has, as its system32 shows.
system32="$WINEPREFIX/drive_c/windows/system32"
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    if [ -z "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
        echo "tavrik.exe needs $dll, which is not a system DLL" >&2
        exit 1
    fi
    echo "tavrik.exe imports $dll (system)"
done

# The program name as Wine hands it to the executable: its Windows path.
argv0="$("$wine" winepath -w "$exe" </dev/null | tr -d '\r')"

failed=0
for name in "${exec_tests[@]}"; do
    binary="$linux_build/tests/$name"
    if [ ! -x "$binary" ]; then
        echo "notice: $binary is not built; skipped"
        continue
    fi
    echo "== $name under Wine"
    TAVRIK_COMMAND="$wine $exe" TAVRIK_LINE_END=crlf TAVRIK_ARGV0="$argv0" \
        "$binary" --gtest_brief=1 || failed=1
done
exit "$failed"
