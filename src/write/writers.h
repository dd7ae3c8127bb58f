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

// The same conversions appended to result, so that a caller can reuse one string.
void append_jis(std::string& result, std::string_view line, reader_fn reader);
void append_euc(std::string& result, std::string_view line, reader_fn reader);
void append_sjis(std::string& result, std::string_view line, reader_fn reader);

// The same conversions through the reader pointer, one character at a time, without the
// fast path: the reference that the fast path must match byte for byte.
std::string plain_write_jis(std::string_view line, reader_fn reader);
std::string plain_write_euc(std::string_view line, reader_fn reader);
std::string plain_write_sjis(std::string_view line, reader_fn reader);

}  // namespace tavrik
