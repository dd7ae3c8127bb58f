// The control bytes and escape sequences that the readers, the detector and the writers
// all speak of, named once.
#pragma once

#include <cstdint>

namespace tavrik {

inline constexpr std::uint8_t esc = 0x1B;             // ESC
inline constexpr std::uint8_t shift_out = 0x0E;       // SO: JIS katakana
inline constexpr std::uint8_t shift_in = 0x0F;        // SI: back to ASCII
inline constexpr std::uint8_t single_shift_2 = 0x8E;  // SS2: EUC-JP half-width katakana follows
inline constexpr std::uint8_t single_shift_3 = 0x8F;  // SS3: EUC-JP JIS X 0212 pair follows
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t line_feed = 0x0A;
inline constexpr std::uint8_t carriage_return = 0x0D;
inline constexpr std::uint8_t end_of_file_mark = 0x1A;  // text mode ends the input here

// The escape sequences that the JIS writer emits.
inline constexpr const char* kanji_in = "\x1B$B";        // ESC $ B
inline constexpr const char* supplement_in = "\x1B$(D";  // ESC $ ( D
inline constexpr const char* ascii_in = "\x1B(B";        // ESC ( B

// TAB, LF, CR, SO and SI: control bytes that still leave a line text.
constexpr bool is_text_control(std::uint8_t b)
{
    return b == tab || b == line_feed || b == carriage_return || b == shift_out || b == shift_in;
}

}  // namespace tavrik
