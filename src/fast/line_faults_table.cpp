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
// writes a character with no code (bit 4).
constexpr std::uint8_t uncovered = 0;

template <typename Reading, typename Writer>
std::unique_ptr<std::uint8_t[]> build_fault_table()
{
    auto table = std::make_unique<std::uint8_t[]>(0x10000);
    for (std::uint32_t pair = 0; pair < 0x10000; ++pair) {
        const std::uint8_t bytes[Reading::look_ahead + 1] = {static_cast<std::uint8_t>(pair), static_cast<std::uint8_t>(pair >> 8)};
        table[pair] = uncovered;
        if (!Reading::pair_table_covers(bytes[0]))
            continue;
        const step_faults step = faults_of_step<Reading, Writer>(bytes);
        if (step.used <= 2)
            table[pair] = static_cast<std::uint8_t>(step.used | step.broken << 2 | (step.no_code ? 1u << 4 : 0u));
    }
    return table;
}

template <typename Reading, typename Writer>
const std::uint8_t* fault_table()
{
    static const std::unique_ptr<std::uint8_t[]> table = build_fault_table<Reading, Writer>();
    return table.get();
}

// The walk over a line of a reader whose steps depend on no state and whose bytes below
// 0x80 are single steps without faults.
template <typename Reading, typename Writer>
line_faults walk_faults(std::string_view line)
{
    const std::uint8_t* const table = fault_table<Reading, Writer>();
    const auto* at = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto* const end = at + line.size();
    line_faults faults;
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            while (end - at >= 8) {
                std::uint64_t word;
                std::memcpy(&word, at, 8);
                const std::uint64_t high = word & every_byte(0x80);
                if (high != 0) {
                    at += first_marked_byte(high);
                    break;
                }
                at += 8;
            }
            continue;
        }
        // A byte past the end reads as 0, as in every reader.
        const std::uint8_t next = end - at >= 2 ? at[1] : 0;
        const std::uint8_t entry = table[at[0] | next << 8];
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

template <typename Writer>
line_faults walk_faults_to(std::string_view line, text_code line_code)
{
    return line_code == code_euc ? walk_faults<euc_reading, Writer>(line) : walk_faults<sjis_reading, Writer>(line);
}

}  // namespace

line_faults count_line_faults(std::string_view line, text_code line_code, text_code output_code)
{
    if (line_code != code_sjis && line_code != code_euc)
        return faults_of_line(line, line_code, output_code);
    switch (output_code) {
    case code_jis: return walk_faults_to<jis_steps>(line, line_code);
    case code_euc: return walk_faults_to<euc_steps>(line, line_code);
    case code_utf8: return walk_faults_to<utf8_steps>(line, line_code);
    default: return walk_faults_to<sjis_steps>(line, line_code);
    }
}

}  // namespace tavrik
