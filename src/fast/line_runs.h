// Runs of whole lines of Shift JIS, EUC-JP or JIS, converted a vector a step across their
// line ends: where characters keep their length, a line end is one more byte that stays as
// it is, so short lines cost no step of their own. Written once over the vector type V,
// whose width is the block's; included by each vector level's file inside its namespace,
// after the block kernels and the line loop. Its parts, in the order they build on each
// other; the level's file then includes the runs of UTF-8 lines (utf8_lines.h, and where it
// has them utf8_check.h and utf8_blocks.h) and the driver (run_driver.h):
#include "fast/run_bits.h"
#include "fast/run_line_sort.h"
#include "fast/run_utf8_lines.h"
#include "fast/emit_two_byte.h"
#include "fast/emit_jis.h"
#include "fast/emit_utf8.h"
#include "fast/run_state.h"
#include "fast/run_two_byte.h"
#include "fast/run_jis_blocks.h"
#include "fast/run_jis_lines.h"
