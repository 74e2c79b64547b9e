// The blit state of a job (its work file and compression kind) and the band
// flush, which converts the images queued in the band's image list and
// writes each into the band: copy as the raster operation, the image's clip,
// a turn by 90 degrees on rotated pages, and compression in place.
// BltCreate, BltDestroy and BltFlushBand are declared in driver/common.
#pragma once

#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"
#include "driver/job/TmpFile.h"
#include "driver/render/ImgLnk.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

struct BltState {
  TmpFile workFile;
  BYTE compressionKind;  // 8 lossless, 4 JPEG, 1 none (setting item 330)
};

// The compression kind of setting item 330: 1 gives 8, 2 gives 4, else 1.
BYTE BltCompressionKind(LONG item330);
// The placement of an image turned by 90 degrees for a rotated page:
// width and height exchanged, y the bottom edge of the destination, and the
// transform (a, b, c, d, e, f) made (-b, a, -d, c, 0, 0).
void BltRotatePlacement(ImageRecord* record, const RECTL* destination);
// A path of the figures of a listed image's flattened clip path copy, which
// the caller deletes (EngDeletePath); null when the copy is missing or
// malformed (an entry whose points leave the copy, sizes that do not add
// up) or memory is short.
PATHOBJ* BltPathFromCopy(const ImageClipPath* copy);
// Test hook: called for every listed image handed to the compression, with
// the record as written (rotated when it was turned), the format, encoding
// and length after the compression, and the compressed bytes (null when the
// image stayed raw). Null turns it off.
using BltWriteObserver = void (*)(const ImageRecord& record, BYTE format, BYTE encoding,
                                  DWORD length, const BYTE* compressed);
void BltSetWriteObserverForTest(BltWriteObserver observer);
// Writes the listed images into the band and removes them. 1 when the list
// was empty or every image was written, else 0 (the walk goes on after a
// failed compression and stops at a failed lock or clip). A clip polygon
// loaded for a listed image is released before it returns.
int BltWriteListedImages(RmPdev* pdev);
