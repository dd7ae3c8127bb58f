// Named hex fragments of the JIS escape sequences and shift codes, for building test rows.
#pragma once

#include <string>

namespace tavrik::test::jis {

inline const std::string kanji_in = "1B 24 42 ";               // ESC $ B
inline const std::string kanji_in_1978 = "1B 24 40 ";          // ESC $ @
inline const std::string kanji_in_long = "1B 24 28 42 ";       // ESC $ ( B
inline const std::string kanji_in_long_1978 = "1B 24 28 40 ";  // ESC $ ( @
inline const std::string supplement_in = "1B 24 28 44 ";       // ESC $ ( D
inline const std::string ascii_in = "1B 28 42 ";               // ESC ( B
inline const std::string roman_in = "1B 28 4A ";               // ESC ( J
inline const std::string kana_in = "1B 28 49 ";                // ESC ( I
inline const std::string kanji_in_short = "1B 4B ";            // ESC K
inline const std::string ascii_in_short = "1B 48 ";            // ESC H
inline const std::string shift_out = "0E ";                    // SO
inline const std::string shift_in = "0F ";                     // SI

}  // namespace tavrik::test::jis
