// The image rotation buffer: one reusable destination per job in which
// images of 8, 16, 24 or 32 bits a pixel are turned clockwise by 90 degrees
// for rotated output. The buffer only grows; a smaller image reuses it.
// ImgRotCreate and ImgRotDestroy are declared in driver/common.
#pragma once

#include "driver/common/RenderServices.h"
#include "platform/win/win_types.h"

struct ImgRotBuffer {
  DWORD capacity;  // bytes; 0 while no buffer exists
  BYTE* buffer;
};

// Turns a width x height image whose rows lie sourceRowBytes apart. The
// result has `width` rows of `height` pixels, each row padded with zeros to
// a multiple of rowAlignment bytes; it lives in the record's buffer until
// the next rotation. 0 with `rotated` set; 1 for a null record or pointer, a
// depth other than 8, 16, 24 or 32, an empty image, an alignment of 0, rows
// shorter than a source row, or a result too large for the buffer or memory.
int ImgRotRotate(ImgRotBuffer* record, DWORD width, DWORD height, DWORD sourceRowBytes,
                 DWORD bitsPerPixel, const BYTE* source, DWORD rowAlignment, BYTE** rotated);
