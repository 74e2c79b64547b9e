// Records of the rendering side kept in the PDEV: the page geometries of the
// document and output papers and the extended-escape job settings. Their
// behaviour belongs to the page geometry and the extended escapes; the PDEV
// only holds them.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct DddRecord;

// One paper as the device capabilities report it; lengths in 1/18432 inch.
struct PageGeometry {
  WCHAR paperName[32];
  LONG imageableLeft;
  LONG imageableTop;
  LONG imageableRight;  // paper width less the right margin
  LONG imageableBottom;
  LONG paperWidth;
  LONG paperLength;
  LONG landscape;          // 1 when the geometry was turned for landscape
  DddRecord* paperRecord;  // kind-10 record it came from, owned by the PDEV; or null
  SHORT paperSizeCode;     // dmPaperSize of the caller's devmode (document geometry)
};

// Values an extended escape asks for, in the order the job applies them:
// items 295, 264, 294, 321, 296 and 16 (dmDuplex); 0xFFFF leaves one alone.
inline constexpr int kEscRequestedCount = 6;
// Values kept while requested values are applied: the six above and item 270.
inline constexpr int kEscSavedCount = 7;

struct EscJobSetting {
  DWORD mode;  // 1 on
  DWORD version;
  DWORD duplexCapable;   // device flag item 4103
  DWORD subModeAllowed;  // header field 5 element 0 is 2
  WORD transferCounter;  // 1 to 0x3FFF
  WORD transferId;       // 0: none
  DWORD transferTotal;
  DWORD transferReceived;
  WORD requested[kEscRequestedCount];
  WORD subMode;  // 0, 1 or 2; 0xFFFF after initialisation
  DWORD subModeStarted;
  DWORD saved;  // 1 while `savedValues` hold the settings before the requested values
  WORD savedValues[kEscSavedCount];
};

// The description of one image that the image output builds and copies into
// the capture area of the job record; the drawing of a captured image reads
// its position, size and plane byte count from there.
struct ImageRecord {
  float x;             // left edge of the destination rectangle
  float y;             // top edge of the destination (its bottom edge after a rotation)
  float transform[6];  // source to destination size, as the blit gives it
  DWORD width;         // source size in pixels, exchanged after a rotation
  DWORD height;
  BYTE maskFlag;        // 2 with a mask surface, else 1
  BYTE maskZero;        // 0
  DWORD maskBytes;      // (width + 7) / 8 x height with a mask
  BYTE imageFlag;       // 2 with a source, else 1
  BYTE pixelFormat;     // 11 indexed, 4 direct BGR; 10 or 3 after a conversion to grey
  BYTE tableEntryBits;  // 8
  WORD tableCount;
  WORD tableBytes;     // 3 an entry, 1 after a conversion to grey
  BYTE* table;         // the colour table as BGR bytes
  BYTE one1;           // 1
  BYTE bitsPerSample;  // bits per pixel, at most 8
  BYTE one2;           // 1
  DWORD imageBytes;    // height x ((width x bits + 7) / 8), bits 24 for direct colour
  DWORD planeBytes;    // the size of each captured plane
};

// How a logical page sits on its physical sheet, as the job controller
// builds it for every logical page. Lengths are points, y growing upwards;
// the sheet runs from (0, 0) at its bottom-left corner.
struct PageLayoutRecord {
  float paperWidth;
  float paperHeight;
  float imageLeft;  // the logical page's imageable area, top above bottom
  float imageTop;
  float imageRight;
  float imageBottom;
  float sheetWidth;
  float sheetHeight;
  float sheetLeft;  // the sheet's printable area, which the N-up cells divide
  float sheetTop;
  float sheetRight;
  float sheetBottom;
  INT flipKind;     // low byte: 0 none, 1 turn landscape pages, 2 portrait pages, 3 always
  INT fixedZoom;    // non-zero: scale by zoomPercent instead of fitting
  INT zoomPercent;  // low 16 bits; 100 = actual size
  INT pageLandscape;
  INT sheetLandscape;        // 0 in every record the job controller builds
  INT arrangementLandscape;  // non-zero: the N-up arrangement uses the sheet in landscape
  INT duplexKind;            // 0 simplex, 1 or 2
  INT pageOrder;             // 2-up: 2 reverses; 4- and 8-up: 4, 5, 6 select orders 1, 2, 3
  INT pagesPerSheet;         // low 16 bits: 1, 2, 4 or 8
  INT bindingSide;           // 0 none, 1 left, 2 right, 3 top, 4 bottom
  float frontMargin;         // binding margins of front and back sides
  float backMargin;
  INT keepSize;   // 0: the printable area shifts by the binding margin; else only the bound edge
                  // moves
  INT alignment;  // 0 to 3 a corner of the cell, 4 centred
  float offset1;  // device offsets: a portrait page uses offset1 (x) and offset3 (y),
  float offset2;  // a landscape page offset4 (x) and offset1 (y)
  float offset3;
  float offset4;
};

// A growable array of fixed-size elements on the tracked allocator.
struct VarArray {
  WORD capacity;  // elements
  WORD elementSize;
  WORD step;  // elements added by each growth
  BYTE* storage;
};

// A cursor over one device-font resource record, filled by DevFontOpen.
// Every read stays within `limit` bytes of the record.
struct DevFontCursor {
  const BYTE* record;
  DWORD position;     // table position the reads are relative to
  DWORD limit;        // the record's size
  INT valid;          // cleared by a read beyond the limit
  const char* name1;  // null when absent
  const char* name2;
  WORD hexValue;  // 0xFFFF when the text is not hexadecimal
  BYTE flags;     // offset 24, bit 0 a flag of the font
  WORD value25;
  BYTE firstCode;  // range of the width table
  BYTE lastCode;
  INT heightLessDefault;  // offset 35 less the default width
  WORD defaultWidth;      // 81 when the record holds 0
  WORD widthTable;        // offset of the width table, 0 none
  WORD extended;          // offset of the extended tables, 0 none
  WORD extendedValue;
  DWORD rangeStart;  // {first, last, width} entries
  WORD rangeCount;
  WORD rangeArrayValue;
  DWORD rangeArrayStart;  // {first, last, u32 offset of a width array} entries
  WORD rangeArrayCount;
  DWORD pairStart;  // {code, width} entries in ascending code order
  WORD pairCount;
};

// The tile grid of a poster: the logical page enlarged over columns x rows
// sheets, its placement on the whole grid (points) and the order in which
// the cells are walked, cell (0, 0) lying at the bottom left.
struct LayoutTileGrid {
  WORD columns;
  WORD rows;
  LayoutTransform placement;
  float cellWidth;  // points
  float cellHeight;
  INT rowMajor;  // 1: x advances first, then y
  INT xStep;     // 1
  INT yStep;     // 1 or -1
  INT xStart;
  INT xEnd;
  INT yStart;
  INT yEnd;
};
