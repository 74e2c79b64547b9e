// The LZW string-table decoder object: one line of bytes per call from LZW
// codes read over a LiranoStream. Two flavours share the engine:
//
//   GIF (variant 7):  codes least significant bit first, in data sub-blocks
//                     (a size byte before each); the code width grows when
//                     the next free code reaches 2^width. A table that fills
//                     without a clear code stays frozen and decoding goes on,
//                     as GIF lets an encoder defer its clear code.
//   TIFF (variant 1): plain bytes, most significant bit first unless asked
//                     otherwise; the width grows one code early (2^width - 1);
//                     a full table without a clear code ends the data.
//
// Coded bytes are taken from the stream in blocks (TIFF) or whole sub-blocks
// (GIF), never one call a byte. Codes are decoded ahead into a bounded
// history of the output (about 70 KB), from which lines are handed out, so a
// line may end in the middle of a string and the next line continues it. A
// table string whose last occurrence is still in the history is copied from
// there; an older one is walked back through the table.
#pragma once

#include <cstdint>

#include "raster/codec/TamselObject.h"

struct LiranoStream;

inline constexpr int32_t kLZWVariantTIFF = 1;
inline constexpr int32_t kLZWVariantGIF = 7;
// Most bytes the decoder passes before its window (first line x bytes per
// line); a larger window start is refused with -1.
inline constexpr uint64_t kLZWMaxSkipBytes = uint64_t{1} << 32;

// The most decoded bytes that `coded_bytes` bytes of LZW codes, each at
// least `initial_width` bits wide, can stand for: the i-th code after a clear
// code gives a string of at most i bytes (each code adds one entry, one byte
// longer than the previous string at most), and no string is longer than the
// 4096-entry table, so n codes give at most min(n (n + 1) / 2, 4096 n) bytes.
uint64_t rst_lzw_most_output(uint64_t coded_bytes, uint32_t initial_width);

// Whether `bytes` decoded bytes may be stated over the stream's bytes from
// its position to its end, read as codes of a minimum code size of
// `min_code_size` (1 to 8): -3 when they are more than those codes could
// stand for (rst_lzw_most_output) and more than kRstStatedSizeBound, so that
// a few bytes never stand for gigabytes of padding up to the stated height;
// otherwise 1 (also when the stream cannot tell its end), and -11 when the
// stream could not be put back where it stood. The reader nodes refuse a
// stated size that fails this before a line; a smaller cut reads to its
// stated height with warnings.
int32_t rst_lzw_check_fill(LiranoStream* stream, uint64_t bytes, int32_t min_code_size);

// The decoder over `stream` for the window of `line_count` lines from
// `first_line` on, of an image described by `header` (its height is the
// image's), lines of `bytes_per_line` bytes. `min_code_size` is 1 to 8 (the
// clear code is 2^min); `lsb_first` non-zero reads TIFF codes least
// significant bit first (GIF codes always are).
//
// Error objects: -2 for a first line below 0, a count of 0 or below, an
// image of height 0, bytes per line of 0 or below, a minimum code size
// outside 1 to 8 or another variant; -1 without memory or when the window
// starts more than kLZWMaxSkipBytes into the data. A first line at or beyond
// the height becomes the last line.
//
// Line callback: 1, or -3 when the data ends, holds a code beyond the table,
// or (TIFF) fills the table without a clear code before the line is full;
// the rest of that line is zero-filled, and every later call gives -3 too.
TamselObject* rstCreateLZWDecoder(LiranoStream* stream, int32_t first_line, int32_t line_count,
                                  const TamselImageHeader& header, int32_t bytes_per_line,
                                  int32_t min_code_size, int32_t variant, int32_t lsb_first);
