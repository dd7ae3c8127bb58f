#!/usr/bin/env bash
# Writes the expected outputs of the conversion tests and the broken fixture, from UTF-8
# sources through glibc iconv and from bytes derived by hand below. It never runs tavrik.
# Run from anywhere: bash tests/data/make_expected.sh
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p expected

# Prints the bytes of a spaced hex string and a line end.
line() { printf '%b\n' "$(sed -E 's/([0-9A-Fa-f]{2}) ?/\\x\1/g' <<< "$1")"; }

kanji_in="1B 24 42"  # ESC $ B
ascii_in="1B 28 42"  # ESC ( B

# The clean example text: the same bytes whatever the input file and the assumption.
iconv -f UTF-8 -t SHIFT_JIS text.utf8.txt > expected/text-s.txt
iconv -f UTF-8 -t EUC-JP text.utf8.txt > expected/text-e.txt
iconv -f UTF-8 -t ISO-2022-JP text.utf8.txt > expected/text-j.txt

# examples/mixed.txt, every line of which the detector decides. mixed.utf8.txt holds the
# half-width kana already widened and folded (ｶﾞ -> ガ), and the CR of the CR LF lines gone.
# The IBM extension characters of its line 7 (Shift JIS FA 40 FA 4A FA 58 FA 59 FA 5C FC 4B)
# are written by hand: moved to NEC-selected or NEC row 13,
#   ⅰ FA 40 -> 0x7C71, Ⅰ FA 4A -> 0x2D35, ㈱ FA 58 -> 0x2D6A, № FA 59 -> 0x2D62,
#   纊 FA 5C -> 0x7921 (first NEC-selected kanji), 黑 FC 4B -> 0x7C6E (the 360th);
# Shift JIS by lead = (row + 1) / 2 + 0x70 (+ 0x40 from row 0x5F), trail = cell + 0x1F
# (+ 1 from cell 0x60) in odd rows and cell + 0x7E in even rows; EUC-JP = code | 0x8080.
ibm_sjis="EE EF 87 54 87 8A 87 82 ED 40 EE EC"
ibm_euc="FC F1 AD B5 AD EA AD E2 F9 A1 FC EE"
ibm_jis="$kanji_in 7C 71 2D 35 2D 6A 2D 62 79 21 7C 6E $ascii_in"
# Check: CP932 reads the NEC codes as the same characters as the IBM ones.
[ "$(line "$ibm_sjis" | iconv -f CP932 -t UTF-8)" = "$(line "FA 40 FA 4A FA 58 FA 59 FA 5C FC 4B" | iconv -f CP932 -t UTF-8)" ]

mixed() {  # encoding, hand-derived bytes of the IBM characters
    sed -n 1,6p mixed.utf8.txt | iconv -f UTF-8 -t "$1"
    sed -n 7p mixed.utf8.txt | iconv -f UTF-8 -t "$1" | head -c -1  # "IBM拡張: " without its LF
    line "$2"
    sed -n 8p mixed.utf8.txt | iconv -f UTF-8 -t "$1"
}
mixed SHIFT_JIS "$ibm_sjis" > expected/mixed-s.txt
mixed EUC-JP "$ibm_euc" > expected/mixed-e.txt
mixed ISO-2022-JP "$ibm_jis" > expected/mixed-j.txt

# UTF-8 output: what code page 932 reads in the Shift JIS output of the same files, which
# holds no broken bytes.
iconv -f CP932 -t UTF-8 expected/text-s.txt > expected/text-u.txt
iconv -f CP932 -t UTF-8 expected/mixed-s.txt > expected/mixed-u.txt

# examples/mixed4.txt: a line in each of the four codes, then UTF-8 lines with what only
# UTF-8 holds: half-width katakana with sound marks, the wave dash U+301C and a character
# that no JIS code has (the euro sign). As in every output the katakana are widened; the
# euro sign becomes '?' in the three JIS codes and stays as it is in UTF-8, and so does
# U+301C, which the JIS codes write as the wave dash 0x2141.
{
    printf 'Shift JIS: 春はあけぼの。\n' | iconv -f UTF-8 -t SHIFT_JIS
    printf 'EUC-JP: 夏は夜。\n' | iconv -f UTF-8 -t EUC-JP
    printf 'JIS: 秋は夕暮れ。\n' | iconv -f UTF-8 -t ISO-2022-JP
    printf 'UTF-8: 冬はつとめて。ｶﾞｷﾞｸﾞ ﾊﾟﾋﾟﾌﾟ\n'
    printf 'UTF-8: 10 € 〜 20 €\n'
} > ../../examples/mixed4.txt
mixed4() {  # the text as the three JIS codes write it
    printf 'Shift JIS: 春はあけぼの。\nEUC-JP: 夏は夜。\nJIS: 秋は夕暮れ。\n'
    printf 'UTF-8: 冬はつとめて。ガギグ パピプ\nUTF-8: 10 ? 〜 20 ?\n'
}
mixed4 | iconv -f UTF-8 -t SHIFT_JIS > expected/mixed4-s.txt
mixed4 | iconv -f UTF-8 -t EUC-JP > expected/mixed4-e.txt
mixed4 | iconv -f UTF-8 -t ISO-2022-JP > expected/mixed4-j.txt
{
    head -n 3 expected/mixed4-s.txt | iconv -f CP932 -t UTF-8
    printf 'UTF-8: 冬はつとめて。ガギグ パピプ\nUTF-8: 10 € 〜 20 €\n'
} > expected/mixed4-u.txt

# The broken fixture, one case per line.
{
    line "$kanji_in 30 21 1B 24"              # 1  ESC $ cut short after a kanji
    line "41 42 1B"                           # 2  lone ESC: not text
    line "$kanji_in 30 21 1B 28 43 41"        # 3  unknown ESC ( C in a JIS line
    line "$kanji_in 30"                       # 4  odd byte at the end of a kanji run
    line "88 9F 00 41"                        # 5  NUL in a Shift JIS line
    line "41 00 42"                           # 6  NUL in ASCII: not text
    line "A4 A2 0D A4 A4 0D"                  # 7  CR inside an EUC-JP line, CR LF end
    line "88 9F 88"                           # 8  stray Shift JIS lead at the end
    line "A4 A2 8E 41 8F 41 42 8F"            # 9  lone 8E and 8F
    line "A4 A2 8E B6 8E DE 8E"               # 10 EUC-JP ｶﾞ, then 8E at the end
    line "$kanji_in 30 21 09 30 22 $ascii_in" # 11 tab inside a kanji run
    line "1B 28 49 31 $ascii_in"              # 12 ESC ( I: not text
    line "E0 A1 E0 A2"                        # 13 undecided kanji pairs
    line "B1 20 B2"                           # 14 undecided half-width kana
    line "80 1B 24 42 30 21"                  # 15 undecided: the ESC is a trail byte
    line "5A 1A 41"                           # 16 the input ends at 0x1A
    line "42"                                 #    never read
} > broken.txt

# Expected bytes of the broken fixture, by output (s e j) and assumption (J S E), by hand.
broken() {
    local o=$1 a=$2
    by_output() { case $o in s) line "$1" ;; e) line "$2" ;; j) line "$3" ;; esac; }
    by_output "88 9F 1B 24" "B0 A1 1B 24" "$kanji_in 30 21 $ascii_in 1B 24 $ascii_in"
    line "41 42 1B"
    by_output "88 9F 1B 28 43 41" "B0 A1 1B 28 43 41" "$kanji_in 30 21 $ascii_in 1B 28 43 41 $ascii_in"
    # The lone byte takes no partner past the end: it goes on as a byte of its own.
    by_output "30" "30" "30 $ascii_in"
    by_output "88 9F 41" "B0 A1 41" "$kanji_in 30 21 $ascii_in 41"
    line "41 00 42"
    by_output "82 A0 82 A2" "A4 A2 A4 A4" "$kanji_in 24 22 24 24 $ascii_in"
    by_output "88 9F 88" "B0 A1 88" "$kanji_in 30 21 $ascii_in 88 $ascii_in"
    by_output "82 A0 8E 41 8F 41 42 8F" "A4 A2 8E 41 8F 41 42 8F" \
        "$kanji_in 24 22 $ascii_in 8E 41 8F 41 42 8F $ascii_in"
    by_output "82 A0 83 4B 8E" "A4 A2 A5 AC 8E" "$kanji_in 24 22 25 2C $ascii_in 8E $ascii_in"
    # After the tab the JIS reader passes bytes on until the next escape.
    by_output "88 9F 09 30 22" "B0 A1 09 30 22" "$kanji_in 30 21 $ascii_in 09 30 22 $ascii_in"
    line "1B 28 49 31 $ascii_in"
    case $a in
    J) by_output "E0 A1 E0 A2" "E0 A1 E0 A2" "E0 A1 E0 A2 $ascii_in" ;;
    S) by_output "E0 A1 E0 A2" "E0 A3 E0 A4" "$kanji_in 60 23 60 24 $ascii_in" ;;  # 0x6023 0x6024
    E) by_output "E0 9F E0 A0" "E0 A1 E0 A2" "$kanji_in 60 21 60 22 $ascii_in" ;;  # 0x6021 0x6022
    esac
    case $a in
    S) by_output "83 41 20 83 43" "A5 A2 20 A5 A4" "$kanji_in 25 22 $ascii_in 20 $kanji_in 25 24 $ascii_in" ;;
    *) by_output "B1 20 B2" "B1 20 B2" "B1 20 B2 $ascii_in" ;;
    esac
    case $a in
    J) by_output "80 88 9F" "80 B0 A1" "80 $kanji_in 30 21 $ascii_in" ;;
    *) line "80 1B 24 42 30 21" ;;
    esac
    line "5A"
}
for o in s e j; do
    for a in J S E; do
        broken "$o" "$a" > "expected/broken-$o$a.txt"
    done
done
