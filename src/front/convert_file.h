// The whole conversion of one input file: a large regular file in chunks of whole lines on
// two threads, the rest line by line as it comes.
#pragma once

#include <cstddef>

#include "read/code_char.h"

namespace tavrik {

// How a file is cut into chunks: each starts after the first 0x0A at or after a multiple of
// `chunk`, found within `reach` bytes, else the chunks end there and the rest goes line by
// line. Chunks need a file of at least two chunks and a reach, and convert_file uses them
// only where the process may run on `processors` at once: two converting, one writing.
struct chunk_options {
    std::size_t chunk = 512 * 1024;  // larger than reach
    std::size_t reach = 64 * 1024;
    unsigned processors = 3;
};

// What the chunks did: the bytes of the input they took, from its start; whether the input
// is over (a 0x1A ended it, or something failed); whether a write failed or the file was
// found cut short; the size of the file when they began, 0 when there were none.
struct chunks_done {
    std::size_t taken = 0;
    bool input_over = false;
    bool failed = false;
    std::size_t file_size = 0;
};

// Converts the chunks of a regular file read from its start, writing their output to
// `output` in order. Takes nothing from other input, from small files, or without threads.
chunks_done convert_in_chunks(int input, int output, text_code output_code, text_code input_assumption,
                              chunk_options options = {});

// Converts the file `input` to `output`: its chunks, then the rest line by line. False when
// the input could not be read whole or the output refused bytes.
bool convert_file(int input, int output, text_code output_code, text_code input_assumption,
                  chunk_options options = {});

}  // namespace tavrik
