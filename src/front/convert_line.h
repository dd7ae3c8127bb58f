// Converts one line: detect its encoding, then copy it or read and write it again.
#pragma once

#include <string>
#include <string_view>

#include "read/code_char.h"
#include "tavrik/tavrik.h"  // declares convert_line
