// An independent model of one converted line, built from the decoding rules and the
// writers' emission rules, so a fuzz target can check the converter byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "normalize/kana_tables.h"
#include "read/sound_mark.h"
#include "core/code_char.h"
#include "read/readers.h"

namespace tavrik::fuzz {

// Stops the run with a message; libFuzzer records the input that got here.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

// A line as the line reader hands it over: 0x0A, 0x0D and 0x1A never occur in it.
inline std::string as_line(const std::uint8_t* data, std::size_t size)
{
    std::string line;
    line.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != 0x0A && data[i] != 0x0D && data[i] != 0x1A)
            line += static_cast<char>(data[i]);
    return line;
}

struct decoded_char {
    std::uint32_t set;
    std::uint32_t code;  // 0: nothing written for this step
};

// Steps a reader over the line by itself. The storage ends exactly two zero bytes past the
// line, so the sanitizer catches a reader that looks further than that.
inline std::vector<decoded_char> decode(std::string_view line, reader_fn reader)
{
    std::vector<std::uint8_t> padded(line.size() + 2, 0);
    for (std::size_t i = 0; i < line.size(); ++i)
        padded[i] = static_cast<std::uint8_t>(line[i]);

    std::vector<decoded_char> chars;
    code_char record{set_ascii, 0};
    std::size_t position = 0;
    while (position < line.size()) {
        std::size_t consumed = reader(padded.data() + position, record);
        require(consumed >= 1 && consumed <= 6, "a reader call consumes 1 to 6 bytes");
        if (position + consumed > line.size()) {  // no byte past the end joins a character
            record = {set_byte, padded[position]};
            consumed = 1;
        }
        require(record.set <= set_supplement, "a reader reports one of the five sets");
        position += consumed;
        chars.push_back({record.set, record.code});
    }
    return chars;
}

// IBM extension codes onto their NEC twins, written from the mapping table, not the code.
inline std::uint32_t model_ibm(std::uint32_t code)
{
    if (code < 0x9321 || code > 0x972C)
        return code;
    if (code <= 0x932A)
        return code - 0x16B0;  // small Roman numerals
    if (code <= 0x9334)
        return code - 0x65F6;  // capital Roman numerals
    if (code <= 0x9338)
        return code - 0x16BA;  // not sign, broken bar, apostrophe, quotation mark
    switch (code) {
    case 0x9339: return 0x2D6A;  // parenthesised stock company
    case 0x933A: return 0x2D62;  // numero
    case 0x933B: return 0x2D64;  // telephone
    case 0x933C: return 0x2D7A;  // because
    default: break;
    }
    const std::uint32_t index = ((code >> 8) - 0x93) * 94 + ((code & 0xFF) - 0x21) - 0x1C;
    return (0x79 + index / 94) << 8 | (0x21 + index % 94);
}

// The character as the writers must receive it: no set_kana left.
inline decoded_char model_normalize(decoded_char c)
{
    c.code = model_ibm(c.code);
    if (c.set != set_kana)
        return c;
    const std::uint32_t kana = c.code & 0xFF;
    if (kana < 0x20 || kana > 0x5F)
        return {set_byte, kana};
    const std::uint32_t marks = c.code & (voiced_mark | semi_voiced_mark);
    const std::uint32_t increment = marks == voiced_mark ? 1 : marks == semi_voiced_mark ? 2 : 0;
    require(marks != (voiced_mark | semi_voiced_mark), "a reader folds at most one mark");
    if (kana == 0x33 && increment == 1)
        return {set_kanji, 0x2574};  // ヴ, which does not follow ウ
    return {set_kanji, kana_to_kanji[kana - 0x20] + increment};
}

// The bytes of a 16-bit code: the high byte only when it is not zero.
inline std::string code_bytes(std::uint32_t code)
{
    std::string bytes;
    if ((code >> 8 & 0xFF) != 0)
        bytes += static_cast<char>(code >> 8 & 0xFF);
    bytes += static_cast<char>(code & 0xFF);
    return bytes;
}

inline std::string sjis_bytes(decoded_char c)
{
    if (c.set == set_supplement)
        return "?";
    if (c.set != set_kanji)
        return code_bytes(c.code);
    const std::uint32_t row = c.code >> 8, cell = c.code & 0xFF;
    if (row < 0x21 || row > 0x98 || cell < 0x21 || cell > 0x7E)
        return code_bytes(c.code);  // only broken JIS input gives these
    std::string bytes;
    bytes += static_cast<char>(row < 0x5F ? (row + 1) / 2 + 0x70 : (row + 1) / 2 + 0xB0);
    bytes += static_cast<char>(row % 2 == 1 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E);
    return bytes;
}

inline std::string euc_bytes(decoded_char c)
{
    if (c.set == set_kanji)
        return code_bytes(c.code | 0x8080);
    if (c.set == set_supplement)
        return "\x8F" + code_bytes(c.code | 0x8080);
    return code_bytes(c.code);
}

// One converted character and where it stands in the converted line.
struct placed_char {
    decoded_char decoded;     // as the reader handed it over
    decoded_char normalized;  // as the writer received it
    std::size_t offset;       // first byte of the character itself, after any escape
    std::string bytes;
};

struct model_line {
    std::string bytes;
    std::vector<placed_char> chars;
};

// The converted line for the output code: characters with code 0 write nothing, JIS
// switches sets by escape sequences and closes any line not left in ASCII.
inline model_line model_write(const std::vector<decoded_char>& decoded, text_code output)
{
    model_line line;
    std::uint32_t last_set = set_ascii;
    const auto double_byte = [](std::uint32_t set) {
        return set == set_kanji || set == set_supplement;
    };
    for (const decoded_char& d : decoded) {
        if (d.code == 0)
            continue;
        const decoded_char n = model_normalize(d);
        std::string bytes;
        if (output == code_jis) {
            if (n.set != last_set) {
                if (n.set == set_kanji)
                    line.bytes += "\x1B$B";
                else if (n.set == set_supplement)
                    line.bytes += "\x1B$(D";
                else if (double_byte(last_set))
                    line.bytes += "\x1B(B";
                last_set = n.set;
            }
            bytes = code_bytes(n.code);
        } else if (output == code_euc) {
            bytes = euc_bytes(n);
        } else {
            bytes = sjis_bytes(n);
        }
        line.chars.push_back({d, n, line.bytes.size(), bytes});
        line.bytes += bytes;
    }
    if (output == code_jis && last_set != set_ascii)
        line.bytes += "\x1B(B";
    return line;
}

}  // namespace tavrik::fuzz
