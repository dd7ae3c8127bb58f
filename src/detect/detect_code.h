// Decides the encoding of one line from its first deciding item.
#pragma once

#include <string_view>

#include "read/code_char.h"

namespace tavrik {

// Answers code_ascii, code_not_text, code_jis, code_sjis, code_euc or code_undecided.
text_code detect_code(std::string_view line);

}  // namespace tavrik
