// The three output encoders and the one loop they share.
#pragma once

#include <string>
#include <string_view>

#include "read/code_char.h"

namespace tavrik {

// Converts one line with the given reader; the result holds no line end.
using writer_fn = std::string (*)(std::string_view line, reader_fn reader);

std::string write_jis(std::string_view line, reader_fn reader);
std::string write_euc(std::string_view line, reader_fn reader);
std::string write_sjis(std::string_view line, reader_fn reader);

}  // namespace tavrik
