// The fill tiles of the band rasteriser: 257 grey patterns made from one
// 16 x 16 threshold matrix, the hatch tiles, the realized and bitmap brushes,
// and the density change of 1-bit text rows. A tile is rows of L bytes, most
// significant bit first, 1 = ink, anchored at page pixel (0, 0).
#pragma once

#include <cstddef>

#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

inline constexpr int kCmdGreyPatternCount = 257;  // index 256 is the empty pattern
inline constexpr int kCmdGreyRowBytes = 2;
inline constexpr int kCmdGreyRows = 16;
inline constexpr int kCmdHatchRowBytes = 3;
inline constexpr int kCmdHatchRows = 24;
// The longest tile row any pattern hands out (a byte-periodic bitmap brush row).
inline constexpr int kCmdMaxPatternRowBytes = 3000;

// The threshold of pixel (row, column) of the grey cell.
BYTE CmdGreyThreshold(int row, int column);

// The tile of grey `grey` (values from 256 up and negative values read as the
// nearest end), or the user tile of `drawColour` when user patterns are
// loaded by the job. Writes the row bytes and the row count.
const BYTE* CmdGetPattern(const RmJobData* job, int grey, int* rowBytes, int* rows);

// The hatch tile of a style 2 to 7, or null.
const BYTE* CmdHatchTile(int style);

// The tile row of page row y, rotated so that out[0] covers the byte of
// pixel x; inverted when kind is 2. Answers L.
int CmdPatternRow(const BYTE* tile, int rowBytes, int rows, int kind, LONG x, LONG y, BYTE* out);
// The same row shifted left by x mod 8 bits, so that the most significant
// bit of out[0] covers pixel x.
int CmdPatternRowShifted(const BYTE* tile, int rowBytes, int rows, int kind, LONG x, LONG y,
                         BYTE* out);

// Keeps textDensity within the range whose grey index stays in 0 ... 256.
int CmdClampTextDensity(int density);

// Thins (density below 0) or thickens a 1-bit row of `count` bytes drawn at
// page pixel x of page row y.
void CmdTextDensity(const RmJobData* job, LONG x, LONG y, int count, BYTE* row);
