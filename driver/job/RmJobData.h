// The job data record: one per job, made and freed by the job controller.
// This header holds the fields the rendering side owns: the page-output
// block handed to the page libraries, the colour-to-monochrome library bound
// for page-file mode, the two temporary output names, and the band
// rasteriser's brushes, capture area, point buffers and brush area. The job
// data store adds its own fields after them.
#pragma once

#include "driver/common/RenderRecords.h"
#include "platform/win/win_types.h"
#include "tiffops/common/PageOutputParams.h"

// The one export of the colour-to-monochrome library: height rows of BGR
// pixels in, height rows of (width + 7) / 8 bytes of ink bits out; the page
// position (x, y) sets the dither phase.
using ChangeColorToMonoFn = int (*)(const BYTE* bgr, LONG width, LONG height, BYTE* output, LONG x,
                                    LONG y, LONG type, LONG threshold);

inline constexpr int kRmJobTempNameBytes = 260;
inline constexpr int kRmJobRealizedBrushBytes = 72;  // 24 x 24 bits
inline constexpr int kRmJobBrushTileBytes = 192;

// A point of the band rasteriser, in band pixels.
struct RmJobPoint {
  LONG x;
  LONG y;
};
static_assert(sizeof(RmJobPoint) == 8);

// The saved-area state of the bitmap back end: copies of the target and
// companion planes under a blit, and the image that waits for it.
struct RmJobCapture {
  INT captureState;  // 1 to 4, set by the bitmap back end; 0 none
  BYTE* capturePlane1;
  BYTE* capturePlane2;
  float left;  // left pixel
  float top;   // top page row
  INT width;
  INT rows;
  INT rowBytes;
  ImageRecord captureImage;
};

// One user pattern of the job's pattern file: its colour and a 32 x 32
// (600 dpi) or 16 x 16 tile.
struct CmdUserPatternEntry {
  DWORD colour;  // R + G x 256 + B x 65536
  BYTE data[128];
};
static_assert(sizeof(CmdUserPatternEntry) == 132);

struct RmJobData {
  PageOutputParams page;
  HMODULE galtie;  // bound at DrvStartDoc in page-file mode
  ChangeColorToMonoFn changeColorToMono;
  // The output stream while previewing with PJL framing, and the second output.
  char tempNames[2][kRmJobTempNameBytes];
  BYTE realizedBrush[kRmJobRealizedBrushBytes];
  BYTE* bitmapBrush;  // released after every band
  INT bitmapBrushWidth;
  INT bitmapBrushHeight;
  RmJobCapture capture;
  RmJobPoint* fillPolygon;  // the path back end's fill polygon
  INT fillPolygonCapacity;
  INT fillPolygonCount;
  RmJobPoint* bandPoints;  // the band point buffer
  INT bandPointCapacity;
  INT bandPointCount;
  // While the band point buffer holds a clip polygon: the point count of each
  // of its figures, in order (malloc'd; released with the buffer).
  LONG* bandFigureSizes;
  INT bandFigureCapacity;
  INT bandFigureCount;
  BYTE brushTile[kRmJobBrushTileBytes];
  INT brushTileWidth;
  INT brushTileHeight;
  BYTE* brushBitmap;
  INT brushBitmapWidth;
  INT brushBitmapHeight;
  // The user patterns this job loaded (page.userPatternCount entries): the
  // job's own, so another document cannot replace them under it.
  CmdUserPatternEntry* userPatterns;
};
