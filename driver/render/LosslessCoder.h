// The driver's own lossless coder for 8-bit and 24-bit band images: a
// row-by-row predictive coder that codes each stretch of pixels either as a
// run copied from one of five neighbours (the left pixel, three pixels of
// the row above, and a fourth neighbour) or as a literal pixel coded as byte
// differences, into one bit stream (codes in LosslessCodes.h).
//
// A coder lives for one image: created, fed its rows in order, finished
// (which frees it). Pending bits and a pending run are carried between rows,
// so the outputs of the rows and of the finish are concatenated in order.
#pragma once

#include "platform/win/win_types.h"

struct LosslessCoder;

// A new coder for rows of `width` pixels of 8, 24 or 32 bits (32-bit pixels
// are coded from their first three bytes, the fourth is dropped); maxRows 0
// is no limit. Null for another depth, a width below 1, a row whose working
// size (width, or width x 4 for 24 and 32 bits, plus 20) exceeds 65535, or
// short memory.
LosslessCoder* LosslessCoderCreate(int width, int maxRows, int bitsPerPixel);

// Codes the next row (`width` pixels packed: 1, 3 or 4 bytes a pixel) into
// `output`, never writing more than `capacity` bytes. The bytes written, or
// -1: the coder failed before or fails now (output full, null row or
// output), or maxRows rows were already coded. After a failure every later
// row answers -1.
int LosslessCoderEncodeRow(LosslessCoder* coder, const BYTE* row, BYTE* output, DWORD capacity);

// Writes the pending run and the end of the image into `output` and frees
// the coder in every case. The bytes written, or -1 for a null coder or
// output, a coder that had failed, or an output too small.
int LosslessCoderFinish(LosslessCoder* coder, BYTE* output, DWORD capacity);
