// Decides the encoding of one line from its first deciding item.
#pragma once

#include "read/code_char.h"
#include "tavrik/tavrik.h"  // declares detect_code
