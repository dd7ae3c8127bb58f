#!/usr/bin/env python3
# Writes ibm_to_nec_cp932.txt: each IBM extension pair of Shift JIS (FA 40 .. FC 4B) with
# the NEC pair (row 13 at 87 40..87 9C, NEC-selected at ED 40..EE FC) that glibc's CP932
# table gives the same character. Run from tests/data:  python3 make_ibm_to_nec.py
import subprocess

TRAILS = [t for t in range(0x40, 0xFD) if t != 0x7F]


def pairs(first, last):
    for lead in range(first[0], last[0] + 1):
        for trail in TRAILS:
            if (lead, trail) >= first and (lead, trail) <= last:
                yield lead, trail


def to_utf8(pair_list):
    # One character per line, so every pair gives one line of output; -c leaves the
    # line of an unassigned code empty.
    data = b"".join(bytes(p) + b"\n" for p in pair_list)
    out = subprocess.run(["iconv", "-c", "-f", "CP932", "-t", "UTF-8"], input=data,
                         capture_output=True).stdout
    lines = out.decode("utf-8").split("\n")[:-1]
    assert len(lines) == len(pair_list)
    return lines


nec = list(pairs((0x87, 0x40), (0x87, 0x9C))) + list(pairs((0xED, 0x40), (0xEE, 0xFC)))
nec_of = {}
for pair, char in zip(nec, to_utf8(nec)):
    if not char:
        continue
    assert char not in nec_of, "two NEC codes for one character"
    nec_of[char] = pair

ibm = list(pairs((0xFA, 0x40), (0xFC, 0x4B)))
with open("ibm_to_nec_cp932.txt", "w") as out:
    for pair, char in zip(ibm, to_utf8(ibm)):
        target = nec_of[char]
        out.write("%02X %02X %02X %02X\n" % (pair + target))
