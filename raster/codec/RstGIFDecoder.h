// The GIF decoder object: finds the first image of a GIF87a or GIF89a file
// read over a LiranoStream, takes its colour table and hands out one line of
// 8-bit palette indices per call, deinterlacing interlaced images through a
// buffer of half the image. The LZW work is done by an inner LZW decoder
// object (RstLZWDecoder.h) that it owns.
#pragma once

#include <cstdint>

#include "raster/codec/TamselObject.h"

struct LiranoStream;

// Largest deinterlace buffer, (height / 2 + 1) x width bytes; a larger image
// is refused with -1 before anything is allocated.
inline constexpr uint64_t kGIFMaxDeinterlaceBytes = uint64_t{1} << 28;
// Format words of the header parse.
inline constexpr uint32_t kGIFFormatIndexed = 0x00080008;       // 8 bits, RGB through the map
inline constexpr uint32_t kGIFFormatTwoColorGray = 0x00010048;  // first entry black
inline constexpr uint32_t kGIFFormatTwoColorGrayReverse = 0x00010049;

// What the header parse finds: the first image's size, the format word, the
// interlace flag and, when kept, the colour table in force (3 x 256 bytes,
// planar, owned: free with rstFreeGIFColorTable).
struct RstGIFHeaderFields {
  int32_t width;
  int32_t height;
  uint32_t format;
  int16_t interlace;
  uint8_t* colormap;
};

// The record rstGetGIFInfo makes; free it with std::free.
struct RstGIFInfo {
  int32_t status;
  int32_t width;
  int32_t height;
  uint32_t format;
  uint32_t input_coding;  // 0x800, GIF LZW data
  int32_t lzw_variant;    // 7
  uint32_t reserved[4];
};

// The decoder for the window of `line_count` lines from `first_line` on
// (RstReadGIF23 asks for 0 and 0x7FFFFFFF, the whole image); an error
// object on failure: -12 not a GIF, -3 no colour table or a bad block byte
// or minimum code size, or lines far beyond what the codes left could stand
// for (rst_lzw_check_fill), -1 no memory (or an interlaced image above
// kGIFMaxDeinterlaceBytes), -2 a window without lines (an image of height
// 0). On failure the stream is put back where it stood.
TamselObject* rstCreateGIFDecoder(LiranoStream* stream, int32_t first_line, int32_t line_count);

// Parses the file from the stream's position to the end of the first image
// descriptor and its local colour table. 1; -12 not a GIF (short, or neither
// "GIF87a" nor "GIF89a"); -3 a block byte other than 0x00, 0x21, 0x2C and
// 0x3B before the image, no colour table for the image, or an image
// descriptor cut short; -1 no memory for a colour table. `fields` is filled
// in every case but -12; its table is freed unless `keep_color_table`.
int32_t rstParseGIFHeader(LiranoStream* stream, RstGIFHeaderFields* fields,
                          int32_t keep_color_table);

// A new zero-filled planar table of 3 x 256 bytes holding `entries` (at most
// 256) RGB triples read from the stream; bytes past the end of the data
// stay 0. Null without memory.
uint8_t* rstReadGIFColorTable(LiranoStream* stream, int32_t entries);
void rstFreeGIFColorTable(uint8_t* table);

// Parses the header at the stream's position without keeping the table and
// seeks the stream back; null without memory for the record.
RstGIFInfo* rstGetGIFInfo(LiranoStream* stream);
