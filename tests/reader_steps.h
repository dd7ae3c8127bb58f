// Steps a reader over one line the way the re-encoding loop does, for the reader tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/code_char.h"
#include "test_support.h"

namespace tavrik::test {

// One reader call: the record it left and the bytes it consumed.
struct reader_step {
    std::uint32_t set;
    std::uint32_t code;
    std::size_t consumed;
};

inline std::string describe(const std::vector<reader_step>& steps)
{
    static const char* const set_names[] = {"ascii", "byte", "kanji", "kana", "supplement"};
    std::string text;
    for (const reader_step& s : steps) {
        char buffer[64];
        const char* name = s.set < 5 ? set_names[s.set] : "?";
        std::snprintf(buffer, sizeof buffer, "%s%s %X /%zu", text.empty() ? "" : ", ", name,
                      static_cast<unsigned>(s.code), s.consumed);
        text += buffer;
    }
    return text;
}

// One row of a reader table: a line in hex and the steps the reader takes over it.
struct reader_case {
    const char* name;
    std::string input;
    std::vector<reader_step> expected;
};

// What each call finds in the record. The JIS reader keeps its shift state there, so the
// record goes back unchanged, as the re-encoding loop hands it on. The Shift JIS and EUC-JP
// readers keep none and must set both fields, so each call finds rubbish there, which a
// reader that forgot a field would leave in the step.
enum class record_in { carried, rubbish };

// Calls the reader from the start of the line while the position is inside it; a carried
// record starts as {set_ascii, 0}. The line is zero-padded, as readers may look past its end.
inline std::vector<reader_step> read_steps(reader_fn reader, const std::string& hex,
                                           record_in record_use = record_in::carried)
{
    std::vector<std::uint8_t> bytes;
    for (const char b : from_hex(hex))
        bytes.push_back(static_cast<std::uint8_t>(b));
    const std::size_t length = bytes.size();
    bytes.resize(length + 6, 0);  // the UTF-8 reader looks five bytes ahead

    std::vector<reader_step> steps;
    code_char record{set_ascii, 0};
    for (std::size_t position = 0; position < length;) {
        if (record_use == record_in::rubbish)
            record = {0xDEAD, 0xBEEF};
        const std::size_t consumed = reader(bytes.data() + position, record);
        steps.push_back({record.set, record.code, consumed});
        if (consumed == 0)
            break;  // a reader that consumes nothing would never let a line end
        position += consumed;
    }
    return steps;
}

}  // namespace tavrik::test
