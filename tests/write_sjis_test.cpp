// Shift JIS output of codes that only broken JIS input gives: they go out as they stand.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "writer_rows.h"

namespace tavrik {
namespace {

using namespace test;  // hex helpers, escape fragments, row types

const writer_case sjis_cases[] = {
    {"odd byte at the end goes alone", code_jis, jis::kanji_in + "30", "30"},
    {"supplement byte at the end goes alone", code_jis, jis::supplement_in + "22 37 30", "3F 30"},
    {"a 00 inside the line still pairs", code_jis, jis::kanji_in + "30 00 41", "30 00 41"},
    {"odd byte takes the ESC: cell 1B, then 0x2842", code_jis, jis::kanji_in + "30 " + jis::ascii_in,
     "30 1B 84 C0"},
    {"cell 20", code_jis, jis::kanji_in + "21 20", "21 20"},
    {"cell 7F", code_jis, jis::kanji_in + "30 7F", "30 7F"},
    {"row 20", code_jis, jis::kanji_in + "20 21", "20 21"},
    {"good pair after a bad one", code_jis, jis::kanji_in + "20 21 30 21", "20 21 88 9F"},
    {"supplement becomes ?", code_jis, jis::supplement_in + "22 37 22 38", "3F 3F"},
};

TEST(write_sjis, codes_from_broken_jis)
{
    test::expect_writer_rows(code_sjis, sjis_cases);
}

}  // namespace
}  // namespace tavrik
