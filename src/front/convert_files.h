// A whole run past the command line: the input converted to standard output, to the file
// --output names, or into each file named in its own place.
#pragma once

#include "front/options.h"

namespace tavrik {

// Converts as the options say, writes the messages of the failures that are reported, and
// returns the exit status.
int convert_files(const options& opt);

}  // namespace tavrik
