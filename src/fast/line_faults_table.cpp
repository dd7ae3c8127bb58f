// The tables of step faults, and the walk over a line that looks them up.
#include "fast/line_faults_table.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/byte_words.h"
#include "normalize/normalize.h"
#include "read/broken_bytes.h"
#include "read/readers.h"
#include "write/writer_steps.h"

namespace tavrik {

namespace {

// What one step gives: the bytes it consumes, its broken bytes, whether it writes a
// character with no code.
struct step_faults {
    std::size_t used;
    std::size_t broken;
    bool no_code;
};

// The step at p, which must hold look_ahead bytes more, padded with zeros.
template <typename Reading, typename Writer>
step_faults faults_of_step(const std::uint8_t* p)
{
    code_char record{set_ascii, 0};
    const std::size_t used = Reading::decode(p, record);
    const std::size_t broken = broken_bytes_of(record, used);
    code_char character = record;
    normalize_char(character);
    return {used, broken, broken == 0 && record.code != 0 && !Writer::has_code(character)};
}

// An entry: the bytes the step consumes (bits 0..1; 0 where the table does not stand for
// the step, which reads more than the pair), its broken bytes (bits 2..3) and whether it
// writes a character with no code (bit 4); `unknown` until the walk first asks for it.
constexpr std::uint8_t uncovered = 0;
constexpr std::uint8_t unknown = 0xFF;  // no entry: it would consume 3 bytes

// The entry of the step at the two bytes of pair, the first of them from 0x80 up.
template <typename Reading, typename Writer>
std::uint8_t entry_of(std::uint32_t pair)
{
    const std::uint8_t bytes[Reading::look_ahead + 1] = {static_cast<std::uint8_t>(pair), static_cast<std::uint8_t>(pair >> 8)};
    if (!Reading::pair_table_covers(bytes[0]))
        return uncovered;
    const step_faults step = faults_of_step<Reading, Writer>(bytes);
    return step.used <= 2 ? static_cast<std::uint8_t>(step.used | step.broken << 2 | (step.no_code ? 1u << 4 : 0u))
                          : uncovered;
}

// A table of 0x10000 entries, each `unknown`: the walk fills in those it meets, so that
// a report with few lines to walk pays for few.
std::unique_ptr<std::uint8_t[]> unknown_entries(std::uint8_t unknown_entry)
{
    auto table = std::make_unique<std::uint8_t[]>(0x10000);
    std::memset(table.get(), unknown_entry, 0x10000);
    return table;
}

template <typename Reading, typename Writer>
std::uint8_t* fault_table()
{
    static const std::unique_ptr<std::uint8_t[]> table = unknown_entries(unknown);
    return table.get();
}

// Where the bytes below 0x80 from at on end, a word at a time: at the first word with a
// byte from 0x80 up, or at the last bytes, which fill no word.
inline const std::uint8_t* past_7_bit(const std::uint8_t* at, const std::uint8_t* end)
{
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        const std::uint64_t high = word & every_byte(0x80);
        if (high != 0)
            return at + first_marked_byte(high);
        at += 8;
    }
    return at;
}

// The walk over a line of a reader whose steps depend on no state and whose bytes below
// 0x80 are single steps without faults.
template <typename Reading, typename Writer>
line_faults walk_faults(std::string_view line)
{
    std::uint8_t* const table = fault_table<Reading, Writer>();
    const auto* at = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto* const end = at + line.size();
    line_faults faults;
    while (at < end) {
        if (*at < 0x80) {
            at = past_7_bit(at + 1, end);
            continue;
        }
        // A byte past the end reads as 0, as in every reader.
        const std::uint8_t next = end - at >= 2 ? at[1] : 0;
        std::uint8_t entry = table[at[0] | next << 8];
        if (entry == unknown) [[unlikely]]
            entry = table[at[0] | next << 8] = entry_of<Reading, Writer>(at[0] | next << 8);
        if (entry == uncovered) [[unlikely]] {
            std::uint8_t padded[Reading::look_ahead + 1] = {};
            const auto left = static_cast<std::size_t>(end - at);
            std::memcpy(padded, at, left < sizeof padded ? left : sizeof padded);
            const step_faults step = faults_of_step<Reading, Writer>(padded);
            faults.broken += step.broken;
            faults.no_code += step.no_code ? 1 : 0;
            at += step.used;
            continue;
        }
        faults.broken += entry >> 2 & 3;
        faults.no_code += entry >> 4 & 1;
        at += entry & 3;
    }
    return faults;
}

// Whether a character of a UTF-8 line has no code in Writer's output: no JIS code has it,
// and the reader gives '?', or the writer has none for its JIS code.
template <typename Writer>
bool utf8_has_no_code(const std::uint8_t* p)
{
    code_char record{set_ascii, 0};
    read_utf8(p, record);
    if (record.set == set_ascii && p[0] >= 0x80)
        return true;
    normalize_char(record);
    return !Writer::has_code(record);
}

// Whether each three-byte character U+0800..U+FFFF has no code, a byte per code point:
// 1 where it has none, 0 where it has one, utf8_unknown until the walk first asks.
constexpr std::uint8_t utf8_unknown = 2;

template <typename Writer>
std::uint8_t utf8_entry_of(std::uint32_t cp)
{
    const std::uint8_t bytes[utf8_reading::look_ahead + 1] = {static_cast<std::uint8_t>(0xE0 | cp >> 12),
                                                             static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F)),
                                                             static_cast<std::uint8_t>(0x80 | (cp & 0x3F))};
    return utf8_has_no_code<Writer>(bytes) ? 1 : 0;
}

template <typename Writer>
std::uint8_t* utf8_fault_table()
{
    static const std::unique_ptr<std::uint8_t[]> table = unknown_entries(utf8_unknown);
    return table.get();
}

// The walk over a UTF-8 line: three-byte characters of leads E1..EC, EE and EF, which are
// well-formed with any two continuations (but EF BD and EF BE, the half-width katakana,
// whose sound marks join them), one lookup each; the others by the reader's step.
template <typename Writer>
line_faults walk_utf8_faults(std::string_view line)
{
    std::uint8_t* const table = utf8_fault_table<Writer>();
    const auto* at = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto* const end = at + line.size();
    line_faults faults;
    while (at < end) {
        const std::uint8_t b = *at;
        if (b < 0x80) {
            at = past_7_bit(at + 1, end);
            continue;
        }
        if (end - at >= 3 && is_utf8_continuation(at[1]) && is_utf8_continuation(at[2]) &&
            (in_range(b, 0xE1, 0xEC) || b == 0xEE || (b == 0xEF && at[1] != 0xBD && at[1] != 0xBE))) {
            const std::uint32_t cp = utf8_code_point(at, 3);
            if (table[cp] == utf8_unknown) [[unlikely]]
                table[cp] = utf8_entry_of<Writer>(cp);
            faults.no_code += table[cp];
            at += 3;
            continue;
        }
        std::uint8_t padded[utf8_reading::look_ahead + 1] = {};
        const auto left = static_cast<std::size_t>(end - at);
        std::memcpy(padded, at, left < sizeof padded ? left : sizeof padded);
        code_char record{set_ascii, 0};
        const std::size_t used = read_utf8(padded, record);
        const std::size_t broken = broken_bytes_of(record, used);
        faults.broken += broken;
        faults.no_code += broken == 0 && utf8_has_no_code<Writer>(padded) ? 1 : 0;
        at += used;
    }
    return faults;
}

template <typename Writer>
line_faults walk_faults_to(std::string_view line, text_code line_code)
{
    if (line_code == code_utf8)
        return walk_utf8_faults<Writer>(line);
    return line_code == code_euc ? walk_faults<euc_reading, Writer>(line) : walk_faults<sjis_reading, Writer>(line);
}

}  // namespace

line_faults count_line_faults(std::string_view line, text_code line_code, text_code output_code)
{
    const bool walked = line_code == code_sjis || line_code == code_euc || (line_code == code_utf8 && output_code != code_utf8);
    if (!walked)
        return faults_of_line(line, line_code, output_code);
    switch (output_code) {
    case code_jis: return walk_faults_to<jis_steps>(line, line_code);
    case code_euc: return walk_faults_to<euc_steps>(line, line_code);
    case code_utf8: return walk_faults_to<utf8_steps>(line, line_code);
    default: return walk_faults_to<sjis_steps>(line, line_code);
    }
}

}  // namespace tavrik
