// Where a page image has ink: whether it has any, and the box around it.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"

// A rectangle in pixels; `right` and `bottom` are exclusive.
struct ContentBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// True when a line of page 1 of `path` holds a non-zero byte; false for an
// all-white image and for a file that cannot be opened.
bool TIFFHasContent(const char* path);

// The box around the non-zero pixels of the node's raw lines, read from the
// node's current line to its end (the node stays the caller's). Mode 1 finds
// rows only: `left` 0, `right` the line's bytes x 8. Any other mode also
// finds columns, in whole bytes. False when every line is blank; the box then
// spans the whole image.
bool GetContentBox(RstRead* node, int mode, ContentBox& box);

// The union of the boxes of two nodes; the box of the one that has ink when
// only one has; false, with a zero box, when neither has.
bool UnionContentBox(RstRead* a, RstRead* b, int mode, ContentBox& box);

// The content box of the reader's image in the form position and size (x, y,
// width, height), as GetContentBox finds it; in mode 1 x is 0 and the width
// is the line's bytes x 8. The reader is ended afterwards. False for a white
// image.
bool ScanContentBox(RstRead* reader, int mode, int32_t& x, int32_t& y, int32_t& width,
                    int32_t& height);
