#!/usr/bin/env python3
# Writes sjis_sample.txt (Shift JIS with half-width katakana and IBM extension characters)
# and sjis_sample.expected (what the default conversion must give). The text parts come
# from glibc iconv (iconv -f UTF-8 -t SHIFT_JIS, iconv -f UTF-8 -t CP932); the expected
# side spells the katakana full-width and gives the NEC codes by hand.
# Run from tests/data:  python3 make_sjis_sample.py
import subprocess


def sjis(text, table="SHIFT_JIS"):
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", table], input=text.encode(),
                          capture_output=True, check=True).stdout


def ibm(*codes):
    return b"".join(bytes.fromhex(c) for c in codes)


# (input line, expected line, line end of the input)
lines = [
    (b"Plain ASCII stays as it is.", b"Plain ASCII stays as it is.", b"\n"),
    (sjis("日本語のﾃｷｽﾄ"), sjis("日本語のテキスト"), b"\n"),
    # sound marks fold where the kana takes them, ｳﾞ into ヴ
    (sjis("案内：ｶﾞｲﾄﾞとﾊﾟﾝとｳﾞ"), sjis("案内：ガイドとパンとヴ"), b"\n"),
    (b"", b"", b"\n"),
    # a lone kana before ASCII leaves the line undecided; Shift JIS is assumed
    (sjis("ｱ OK"), sjis("ア OK"), b"\r\n"),
    # small roman i ii iii, capital roman I II, numero, telephone, because,
    # stock company, and the kanji taka (FB FC)
    (ibm("FA40", "FA41", "FA42") + b" " + ibm("FA4A") + b" " + ibm("FA4B") + b" "
     + ibm("FA59", "FA5A", "FA5B") + b" " + ibm("FA58", "FBFC"),
     ibm("EEEF", "EEF0", "EEF1") + b" " + ibm("8754") + b" " + ibm("8755") + b" "
     + ibm("8782", "8784", "879A") + b" " + ibm("878A", "EEE0"), b"\n"),
    # chapter III of a manual on the pasokon, first and last extension kanji
    (sjis("第") + ibm("FA4C") + sjis("章 ﾊﾟｿｺﾝ ") + ibm("FA5C", "FC4B"),
     sjis("第") + ibm("8756") + sjis("章 パソコン ") + ibm("ED40", "EEEC"), b"\n"),
    # a NUL disappears, a stray lead byte at the end stays
    (sjis("亜") + b"\x00A\x81", sjis("亜") + b"A\x81", b"\n"),
    (sjis("最後の行ｴﾝﾄﾞ"), sjis("最後の行エンド"), b""),
]

with open("sjis_sample.txt", "wb") as text, open("sjis_sample.expected", "wb") as expected:
    for line, converted, end in lines:
        text.write(line + end)
        expected.write(converted + b"\n")
