#!/usr/bin/env python3
# Writes src/unicode/utf8_tables.cpp: the UTF-8 of every set_kanji code (Python's cp932 codec)
# and of every set_supplement code (glibc iconv's EUC-JP), and the way back from a code point.
# Run from anywhere: python3 tools/make_utf8_tables.py
import os
import subprocess
import sys
import unicodedata

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "unicode",
                      "utf8_tables.cpp")

SET_KANJI = 2
SET_SUPPLEMENT = 4
REPLACEMENT = "\uFFFD"

CELLS = range(0x21, 0x7F)
KANJI_ROWS = range(0x21, 0x99)       # the rows Shift JIS pairs reach
SUPPLEMENT_ROWS = range(0x21, 0x7F)
IBM_ROWS = range(0x93, 0x98)         # Shift JIS FA..FC, moved by normalisation
NEC_SELECTED_ROWS = range(0x79, 0x7D)  # Shift JIS ED..EE

# Characters with no code of their own, read as the code whose character is their
# look-alike in code page 932; a combining sound mark that the reader folds into no kana
# before it, as its spacing form.
FOLDS = [
    (0x301C, 0x2141),  # 〜 wave dash -> ～
    (0x2016, 0x2142),  # ‖ double vertical line -> ∥
    (0x2212, 0x215D),  # − minus sign -> －
    (0x00A2, 0x2171),  # ¢ -> ￠
    (0x00A3, 0x2172),  # £ -> ￡
    (0x00AC, 0x224C),  # ¬ -> ￢
    (0x2014, 0x213D),  # — em dash -> ―
    (0x00A5, 0x216F),  # ¥ -> ￥
    (0x203E, 0x2131),  # ‾ overline -> ￣
    (0x3099, 0x212B),  # combining voiced sound mark, where it folds into no kana -> ゛
    (0x309A, 0x212C),  # combining semi-voiced sound mark -> ゜
]


def jis_to_sjis_pair(code):
    """The arithmetic of src/core/sjis_pair.h."""
    row, cell = code >> 8, code & 0xFF
    lead = ((row - 1) >> 1) + (0x71 if row < 0x5F else 0xB1)
    trail = (cell + (0x1F if cell < 0x60 else 0x20)) if row & 1 else cell + 0x7E
    return bytes([lead, trail])


def codes(rows):
    return [row << 8 | cell for row in rows for cell in CELLS]


def kanji_chars():
    chars = {}
    for code in codes(KANJI_ROWS):
        try:
            chars[code] = jis_to_sjis_pair(code).decode("cp932")
        except UnicodeDecodeError:
            chars[code] = None
    return chars


def supplement_chars():
    # One code per line, each followed by a line of its last two bytes: iconv -c drops
    # only the 0x8F of a code it has no character for and reads on, so such a code's
    # line shows the JIS X 0208 character of those two bytes, which the next line shows too.
    all_codes = codes(SUPPLEMENT_ROWS)
    data = bytearray()
    for code in all_codes:
        euc = bytes([0x8F, (code >> 8) | 0x80, (code & 0xFF) | 0x80])
        data += euc + b"\n" + euc[1:] + b"\n"
    run = subprocess.run(["iconv", "-c", "-f", "EUC-JP", "-t", "UTF-8"], input=bytes(data),
                         capture_output=True)
    if run.returncode not in (0, 1):  # 1: -c left something out
        sys.exit("iconv failed: " + run.stderr.decode(errors="replace"))
    lines = run.stdout.decode("utf-8").split("\n")
    assert lines.pop() == "" and len(lines) == 2 * len(all_codes)
    chars = {}
    for index, code in enumerate(all_codes):
        line, tail_line = lines[2 * index], lines[2 * index + 1]
        assert len(line) <= 1 and len(tail_line) <= 1, hex(code)
        chars[code] = line if line and line != tail_line else None
    return chars


def entry(char):
    utf8 = (char or REPLACEMENT).encode("utf-8")
    assert 1 <= len(utf8) <= 3, "outside the BMP: U+%04X" % ord(char)
    return int.from_bytes(utf8, "little") | len(utf8) << 24


def shown(char):
    """The character as a comment shows it: itself, or U+XXXX where it would not be seen."""
    if unicodedata.category(char) in ("Zs", "Co", "Cc", "Cf", "Mn"):
        return "U+%04X" % ord(char)
    return char


def row_comment(row, chars, first_bytes):
    firsts = [shown(chars[row << 8 | cell]) for cell in CELLS if chars[row << 8 | cell]][:8]
    return "row 0x%02X, %s: %s" % (row, first_bytes, " ".join(firsts) if firsts else "none")


def forward_table(name, rows, chars, about, first_bytes):
    out = ["// " + about, "const std::array<std::uint32_t, %d> %s = {" % (len(rows) * 94, name)]
    for row in rows:
        out.append("    // " + row_comment(row, chars, first_bytes(row)))
        entries = [entry(chars[row << 8 | cell]) for cell in CELLS]
        for start in range(0, len(entries), 8):
            out.append("    " + " ".join("0x%08X," % e for e in entries[start:start + 8]))
    out.append("};")
    return out


def inverse(kanji, supplement):
    # The code that wins a character is the one its reader would hand on: set_kanji before
    # set_supplement, an IBM extension row never (normalisation moves it away), else the
    # lower code, which puts row 2 before NEC row 13 and the NEC-selected rows before IBM.
    best = {}
    for set_number, chars in ((SET_KANJI, kanji), (SET_SUPPLEMENT, supplement)):
        for code, char in chars.items():
            if char is None:
                continue
            assert char != REPLACEMENT, hex(code)
            rank = (set_number, (code >> 8) in IBM_ROWS, code)
            if char not in best or rank < best[char]:
                best[char] = rank
    for code_point, code in FOLDS:
        assert chr(code_point) not in best, "U+%04X has a code of its own" % code_point
        assert kanji[code] is not None
        best[chr(code_point)] = (SET_KANJI, False, code)
    # Each IBM extension character must have the twin that normalisation moves it to.
    for code, char in kanji.items():
        if (code >> 8) in IBM_ROWS and char is not None:
            set_number, _, twin = best[char]
            assert set_number == SET_KANJI, hex(code)
            assert (twin >> 8) in (0x22, 0x2D) or (twin >> 8) in NEC_SELECTED_ROWS, hex(code)
    assert best["\uFF5E"] == (SET_KANJI, False, 0x2141)
    return sorted((ord(char), code, set_number) for char, (set_number, _, code) in best.items())


def inverse_table(entries):
    out = ["// By code point; set 2 is set_kanji, 4 set_supplement.",
           "constexpr utf8_jis_entry utf8_to_jis_entries[] = {"]
    for start in range(0, len(entries), 4):
        group = entries[start:start + 4]
        items = " ".join("{0x%04X, 0x%04X, %d}," % e for e in group)
        out.append("    %s  // %s" % (items, " ".join(shown(chr(e[0])) for e in group)))
    out.append("};")
    return out


# The inverse as two levels over the BMP, for the reader's one lookup a character: a block
# number for each 64 code points, and blocks of 64 entries; block 0 is all empty.
BLOCK = 64
SUPPLEMENT_OFFSET = 0x7200  # set_supplement codes, moved above every set_kanji row (0x21..0x92)


def lookup_tables(entries):
    values = {}
    for code_point, code, set_number in entries:
        if code_point > 0xFFFF:
            continue
        if set_number == SET_KANJI:
            assert code >> 8 <= 0x92, hex(code)
            values[code_point] = code
        else:
            values[code_point] = code + SUPPLEMENT_OFFSET
    blocks = [[0] * BLOCK]
    index = []
    for first in range(0, 0x10000, BLOCK):
        block = [values.get(first + i, 0) for i in range(BLOCK)]
        if any(block):
            blocks.append(block)
            index.append(len(blocks) - 1)
        else:
            index.append(0)
    out = ["// The block of each 64 code points of the BMP; 0 is the empty block.",
           "const std::array<std::uint16_t, %d> jis_block_of = {" % len(index)]
    for start in range(0, len(index), 16):
        out.append("    " + " ".join("%d," % b for b in index[start:start + 16]) +
                   "  // U+%04X" % (start * BLOCK))
    out.append("};")
    out.append("")
    out.append("// 64 entries a block: a set_kanji code, a set_supplement code plus 0x%04X, or 0."
               % SUPPLEMENT_OFFSET)
    out.append("const std::uint16_t jis_blocks[%d] = {" % (len(blocks) * BLOCK))
    for number, block in enumerate(blocks):
        first = index.index(number) * BLOCK if number else None
        out.append("    // block %d%s" % (number, ": U+%04X" % first if number else ": none"))
        for start in range(0, BLOCK, 16):
            out.append("    " + " ".join("0x%04X," % v for v in block[start:start + 16]))
    out.append("};")
    out.append("")
    out.append("const std::size_t jis_block_entries = %d;" % (len(blocks) * BLOCK))
    return out, len(blocks)


def main():
    kanji = kanji_chars()
    supplement = supplement_chars()
    assert supplement[0x2237] == "\uFF5E"
    lines = [
        "// generated by tools/make_utf8_tables.py; do not edit",
        "// From Python's cp932 codec (set_kanji) and glibc iconv's EUC-JP (set_supplement).",
        '#include "unicode/utf8_tables.h"',
        "",
        '#include "core/code_char.h"',
        "",
        "namespace tavrik {",
        "",
        "static_assert(set_kanji == %d && set_supplement == %d);" % (SET_KANJI, SET_SUPPLEMENT),
        "",
    ]
    first_pair = lambda row: "Shift JIS %02X %02X" % tuple(jis_to_sjis_pair(row << 8 | 0x21))
    lines += forward_table("kanji_utf8", KANJI_ROWS, kanji,
                           "Shift JIS pair of each code through code page 932.", first_pair)
    lines.append("")
    lines += forward_table("supplement_utf8", SUPPLEMENT_ROWS, supplement,
                           "0x8F and the code's two bytes through EUC-JP.",
                           lambda row: "EUC-JP 8F %02X A1" % (row | 0x80))
    lines.append("")
    entries = inverse(kanji, supplement)
    lines += inverse_table(entries)
    lines.append("")
    lookup, _ = lookup_tables(entries)
    lines += lookup
    lines += [
        "",
        "const std::span<const utf8_jis_entry> utf8_to_jis = utf8_to_jis_entries;",
        "",
        "}  // namespace tavrik",
    ]
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
