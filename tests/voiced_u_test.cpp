// ｳﾞ, whose voiced form ヴ does not follow ウ in JIS X 0208, in every input code through
// every output; ｳﾟ stays two characters. The expected bytes are iconv's for ヴ and ウ゜:
//   printf 'ヴ' | iconv -f UTF-8 -t SHIFT_JIS (EUC-JP, ISO-2022-JP, UTF-8) | od -An -tx1
//   printf 'ウ゜' | iconv -f UTF-8 -t ...
// and ヴ is also what Python's unicodedata.normalize('NFKC', 'ｳﾞ') gives.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "writer_rows.h"

namespace tavrik {
namespace {

using namespace test;

struct input_form {
    const char* name;
    text_code code;
    std::string voiced;       // ｳﾞ
    std::string semi_voiced;  // ｳﾟ
};

const input_form input_forms[] = {
    {"Shift JIS", code_sjis, "B3 DE", "B3 DF"},
    {"EUC-JP", code_euc, "8E B3 8E DE", "8E B3 8E DF"},
    {"JIS 7-bit, ESC ( I", code_jis, jis::kana_in + "33 5E", jis::kana_in + "33 5F"},
    {"JIS 7-bit, SO", code_jis, jis::shift_out + "33 5E " + jis::shift_in, jis::shift_out + "33 5F " + jis::shift_in},
    {"JIS 8-bit, ESC ( I", code_jis, jis::kana_in + "B3 DE", jis::kana_in + "B3 DF"},
    {"UTF-8", code_utf8, "EF BD B3 EF BE 9E", "EF BD B3 EF BE 9F"},
};

struct output_form {
    text_code code;
    const char* voiced;       // ヴ
    const char* semi_voiced;  // ウ゜
};

const output_form output_forms[] = {
    {code_sjis, "83 94", "83 45 81 4B"},
    {code_euc, "A5 F4", "A5 A6 A1 AC"},
    {code_jis, "1B 24 42 25 74 1B 28 42", "1B 24 42 25 26 21 2C 1B 28 42"},
    {code_utf8, "E3 83 B4", "E3 82 A6 E3 82 9C"},
};

TEST(voiced_u, every_input_code_through_every_output)
{
    for (const output_form& out : output_forms) {
        for (const input_form& in : input_forms) {
            SCOPED_TRACE(std::string(in.name) + " to output " + std::to_string(out.code));
            const std::string voiced_name = std::string(in.name) + " ｳﾞ";
            const std::string semi_voiced_name = std::string(in.name) + " ｳﾟ";
            const writer_case rows[] = {
                {voiced_name.c_str(), in.code, in.voiced, out.voiced},
                {semi_voiced_name.c_str(), in.code, in.semi_voiced, out.semi_voiced},
            };
            expect_writer_rows(out.code, rows);
        }
    }
}

}  // namespace
}  // namespace tavrik
