// Byte-order conversion of multi-byte values: every byte-order-aware stream
// of the library converts through one of these functions. Code 1 stands for
// little-endian data (TIFF "II"); any other code for big-endian data.
#pragma once

#include <cstddef>

using RstByteSwapFunction = void (*)(void* bytes, size_t n);

// Reverses n bytes in place; nothing for n of 1 or less.
void rst_reverse_bytes(void* bytes, size_t n);
// Leaves the bytes as they are.
void rst_keep_bytes(void* bytes, size_t n);

// The conversion between data in the order of `code` and this processor's
// order: the identity when they agree, else rst_reverse_bytes.
RstByteSwapFunction rst_byte_swapper(int code);
// Stores the conversion for `code` in `slot`; answers whether the conversion
// held before was the identity.
bool rst_set_byte_swapper(RstByteSwapFunction& slot, int code);
