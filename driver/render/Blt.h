// The blit state of a job (its work file and compression kind) and the band
// flush, which converts the images queued in the band's image list and
// writes each into the band: copy as the raster operation, the image's clip,
// a turn by 90 degrees on rotated pages, and compression in place.
// BltCreate, BltDestroy and BltFlushBand are declared in driver/common.
#pragma once

#include "driver/common/RenderServices.h"
#include "driver/job/TmpFile.h"
#include "platform/win/win_types.h"

struct BltState {
  TmpFile workFile;
  BYTE compressionKind;  // 8 lossless, 4 JPEG, 1 none (setting item 330)
};

// The compression kind of setting item 330: 1 gives 8, 2 gives 4, else 1.
BYTE BltCompressionKind(LONG item330);
// Writes the listed images into the band and removes them. 1 when the list
// was empty or every image was written, else 0 (the walk goes on after a
// failed compression and stops at a failed lock or clip).
int BltWriteListedImages(RmPdev* pdev);
