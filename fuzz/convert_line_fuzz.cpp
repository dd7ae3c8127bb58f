// Fuzz target: convert_line for every pair of output code and input assumption, on any
// line the line reader can hand over, checked against the rules it must keep.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "detect/detect_code.h"
#include "fast/kernels.h"
#include "front/convert_line.h"
#include "line_model.h"
#include "reference/plain_writers.h"

namespace {

using namespace tavrik;
using namespace tavrik::fuzz;

constexpr text_code encodings[] = {code_jis, code_sjis, code_euc};  // outputs and assumptions
constexpr text_code readers[] = {code_jis, code_sjis, code_euc, code_utf8};

// Whether a half-width katakana, EF BD A1..EF BE 9F, starts anywhere in the line.
bool has_half_width_kana(std::string_view line)
{
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        const auto b1 = static_cast<std::uint8_t>(line[i + 1]);
        const auto b2 = static_cast<std::uint8_t>(line[i + 2]);
        if (static_cast<std::uint8_t>(line[i]) == 0xEF &&
            ((b1 == 0xBD && b2 >= 0xA1 && b2 <= 0xBF) || (b1 == 0xBE && b2 >= 0x80 && b2 <= 0x9F)))
            return true;
    }
    return false;
}

bool starts_with(std::string_view bytes, std::size_t at, std::string_view prefix)
{
    return bytes.substr(at, prefix.size()) == prefix;
}

// Walks JIS output character by character, taking designations only from the escape
// sequences that stand between characters, and requires every character to stand under
// its own designation and the line to end under ASCII.
void check_jis_designations(std::string_view out, const model_line& model)
{
    enum designation { ascii, kanji, supplement };
    designation current = ascii;
    std::size_t at = 0;
    const auto take_escape = [&]() {
        if (starts_with(out, at, "\x1B$B")) {
            current = kanji;
            at += 3;
        } else if (starts_with(out, at, "\x1B$(D")) {
            current = supplement;
            at += 4;
        } else if (starts_with(out, at, "\x1B(B")) {
            current = ascii;
            at += 3;
        } else {
            fail("JIS output switches sets only by ESC $ B, ESC $ ( D, ESC ( B");
        }
    };
    for (const placed_char& c : model.chars) {
        const designation needed = c.normalized.set == set_kanji        ? kanji
                                   : c.normalized.set == set_supplement ? supplement
                                                                        : ascii;
        while (current != needed)
            take_escape();
        require(out.substr(at, c.bytes.size()) == c.bytes, "JIS character bytes");
        at += c.bytes.size();
    }
    while (at < out.size())
        take_escape();
    require(current == ascii, "JIS output ends in ASCII");
}

// In Shift JIS and EUC-JP output every decoded katakana stands as its full-width code.
void check_katakana_widened(std::string_view out, const model_line& model, text_code output)
{
    for (const placed_char& c : model.chars) {
        if (c.decoded.set != set_kana || c.normalized.set != set_kanji)
            continue;
        const std::string_view bytes = out.substr(c.offset, 2);
        require(bytes.size() == 2, "a widened katakana takes two bytes");
        const auto lead = static_cast<std::uint8_t>(bytes[0]);
        if (output == code_sjis)
            require(lead == 0x81 || lead == 0x83, "Shift JIS full-width kana or punctuation lead");
        else
            require(lead == 0xA1 || lead == 0xA5, "EUC-JP full-width kana or punctuation lead");
        require(bytes == c.bytes, "katakana widened to the full-width code");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line_bytes = as_line(data, size);
    // An exact-size heap copy: any look past the end of the unpadded line is a finding.
    const std::unique_ptr<char[]> storage(new char[line_bytes.size()]);
    std::memcpy(storage.get(), line_bytes.data(), line_bytes.size());
    const std::string_view line(storage.get(), line_bytes.size());

    const text_code detected = detect_code(line);
    require(detected == detect_code(line_bytes), "detect_code is deterministic");
    require(detected >= code_undecided && detected <= code_utf8, "detect_code answers a text_code");

    // Every reader on every line, whatever the detector says: no loop, no over-read.
    std::vector<decoded_char> decoded[4];
    for (int i = 0; i < 4; ++i)
        decoded[i] = decode(line, reader_for(readers[i]));

    // A UTF-8 line comes back as UTF-8 as it is, but for its half-width katakana.
    if (detected == code_utf8 && !has_half_width_kana(line))
        for (const text_code assumption : encodings)
            require(convert_line(line, code_utf8, assumption) == line, "a UTF-8 line comes back as UTF-8");

    for (const text_code output : encodings) {
        for (int a = 0; a < 3; ++a) {
            const text_code assumption = encodings[a];
            const std::string out = convert_line(line, output, assumption);
            require(out.find('\n') == std::string::npos, "no 0x0A in a converted line");
            require(out.find('\r') == std::string::npos, "no 0x0D in a converted line");
            if (detected == code_ascii || detected == code_not_text) {
                require(out == line, "ASCII and not-text lines come back byte for byte");
                continue;
            }
            const text_code line_code = detected == code_undecided ? assumption : detected;
            const int reader_index = line_code == code_jis ? 0 : line_code == code_sjis ? 1 : line_code == code_euc ? 2 : 3;
            const model_line model = model_write(decoded[reader_index], output);
            if (output == code_jis)
                check_jis_designations(out, model);
            else
                check_katakana_widened(out, model, output);
            require(out == model.bytes, "converted line equals the model");
        }
    }

    // Every vector level the machine has, against the reference loop.
    const vector_level machine = machine_vector_level();
    for (const vector_level level : {vector_level::scalar, vector_level::sse2, vector_level::avx2}) {
        if (level > machine)
            continue;
        use_vector_level(level);
        for (const text_code output : {code_jis, code_sjis, code_euc, code_utf8})
            for (const text_code assumption : encodings)
                require(convert_line(line, output, assumption) == plain_convert_line(line, output, assumption),
                        "every vector level converts as the reference does");
    }
    use_vector_level(machine);
    return 0;
}
