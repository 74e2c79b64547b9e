// The decoding chain shared by the bilevel archive readers (CALS, EDMICS):
// a coded reader over the rest of the storage, the decoder of the header's
// encode type into run-length lines, and the expansion into raw 1-bit lines.
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

// The coded reader (8192-byte blocks from the storage's position to its end,
// each byte bit-reversed when asked) with the decoder of `header`'s encode
// type behind it: MMR (end marker on, uncompressed mode and byte alignment
// off) or EDMICS run-length code. The decoder delivers run-length lines;
// when it cannot be made, the coded reader is returned. Null when the coded
// reader cannot be made (reported).
RstRead* rst_read_bilevel_code_to_rle(InputStorage* storage, const RstHeader& header,
                                      bool bit_reverse);

// Puts the run-length expansion behind `runs` and returns it; when the
// expansion cannot be made, `runs` itself. Null stays null.
RstRead* rst_expand_runs(RstRead* runs);
