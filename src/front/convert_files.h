// A whole run past the command line: the input converted to standard output, to the file
// --output names, or into each file named in its own place.
#pragma once

#include "front/options.h"

namespace tavrik {

// The exit status of --check when a line had broken bytes or characters with no code, or
// the input ended at a 0x1A: neither 0 nor the 1 of a failure.
inline constexpr int check_found_faults = 2;

// Converts as the options say, writes the messages of the failures that are reported, and
// returns the exit status.
int convert_files(const options& opt);

}  // namespace tavrik
