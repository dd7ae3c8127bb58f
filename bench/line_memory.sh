#!/usr/bin/env bash
# Peak memory of tavrik converting a file that is one endless line, as a multiple of the
# line's size. Fails when a case needs more than MAX_RATIO times the line.
# Usage: bench/line_memory.sh [path/to/tavrik] [SIZE_MB=200] [MAX_RATIO=5]
set -euo pipefail
tavrik=${1:-build/tavrik}
size_mb=${2:-200}
max_ratio=${3:-5}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
bytes=$((size_mb * 1024 * 1024))

# One line: an optional first character, then a repeated unit, no line end anywhere.
make_line() {
    (set +o pipefail; printf '%s' "${3-}"; yes "$1" | tr -d '\n' | head -c "$bytes") > "$dir/$2"
}
make_line $'\x88\x9f' sjis_kanji            # 亜 亜 ..., Shift JIS
make_line $'\xb1' sjis_kana $'\x88\x9f'     # 亜 then ｱ ｱ ...: Shift JIS, the line doubles
make_line $'\xb0\xa1' euc_kanji             # 亜 亜 ..., EUC-JP
make_line 'a' ascii                         # copied, never converted

status=0
printf '%-12s %-6s %12s %10s\n' line flags peak_kB ratio
for row in "sjis_kanji -e" "sjis_kanji -j" "sjis_kana -s" "euc_kanji -s" "ascii -e"; do
    set -- $row
    peak_kb=$(/usr/bin/time -f %M "$tavrik" "$2" "$dir/$1" 2>&1 >/dev/null | tail -n 1)
    ratio=$(awk -v p="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.2f", p * 1024 / b }')
    printf '%-12s %-6s %12s %10s\n' "$1" "$2" "$peak_kb" "$ratio"
    if awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }'; then
        echo "  more than $max_ratio times the line" >&2
        status=1
    fi
done
exit $status
