// The job data record: one per job, made and freed by the job controller.
// This header holds the fields the rendering side owns: the page-output
// block handed to the page libraries, the colour-to-monochrome library bound
// for page-file mode, the two temporary output names, and the band
// rasteriser's brushes, capture area, point buffers and brush area. The job
// data store adds its own fields after them: the job's output channel, the
// optional output file of output-to-folder mode and the page store.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/common/RenderRecords.h"
#include "driver/job/TmpFile.h"
#include "platform/win/win_types.h"
#include "tiffops/common/PageOutputParams.h"
#include "tiffops/common/SheetInk.h"

// The one export of the colour-to-monochrome library: height rows of BGR
// pixels in, height rows of (width + 7) / 8 bytes of ink bits out; the page
// position (x, y) sets the dither phase.
using ChangeColorToMonoFn = int (*)(const BYTE* bgr, LONG width, LONG height, BYTE* output, LONG x,
                                    LONG y, LONG type, LONG threshold);

inline constexpr int kRmJobTempNameBytes = 260;

// Where the job's output goes, set by OutModeInit when the job's page output
// begins and read until the job ends. It is the job's own, so two jobs of one
// process never send pages to each other's destination.
struct OutputModeState {
  HANDLE printer;  // the PDEV's spooler printer handle
  INT printToFile;
  INT preview;
  INT saveType;                          // 0 the job file is the result, else the output stream
  char chosenFile[kRmJobTempNameBytes];  // ANSI, print to file only
  char jobFile[kRmJobTempNameBytes];     // ANSI, the page-file mode job file
};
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

// Output states of the job's channel.
enum JobOutputState : WORD {
  kJobOutputClosed = 0,
  kJobOutputPrinter = 1,
  kJobOutputPageRecording = 2,  // a page is being recorded in the store
  kJobOutputPrinterAndFile = 4,
};
inline constexpr DWORD kJobOutputBufferBytes = 2048;

// A stored page as the job controller keeps it: its logical page geometry,
// its layout word, and its colours and colour state at the page end. Kept in
// memory only.
struct JobStorePageRecord {
  JobPaperGeometry geometry;
  INT layout;
  PageColorSet colours;
  LONG colourState;  // 0 not judged, 1 monochrome, 2 colour, 3 from the escapes
};

// Where a stored page lies in the store file.
struct JobStoreIndexEntry {
  DWORD start;
  DWORD end;
  LONG firstRecord;  // -1 when the page has no record
};
static_assert(sizeof(JobStoreIndexEntry) == 12);

// The header of a record in the store file (native byte order), followed by
// `length` payload bytes. Raw data may stand between two records.
struct JobStoreRecordHeader {
  WORD kind;
  WORD length;
  DWORD distance;  // from this header to the next one; 0 for the page's last record
};
static_assert(sizeof(JobStoreRecordHeader) == 8);

enum JobStoreCursorMode : SHORT { kJobStoreIdle = 0, kJobStoreReading = 1, kJobStoreWriting = 2 };

// The position of the record writer or reader in the store file.
struct JobStoreCursor {
  SHORT mode;  // JobStoreCursorMode
  // Writing: the offsets of the page's first and last record (-1 none).
  LONG firstRecord;
  LONG lastRecord;
  // Reading: the next byte, the next record header and the page's end.
  DWORD readOffset;
  DWORD nextRecord;
  DWORD pageEnd;
};

// The ink of the N-up sheet being gathered (its job stamp, a header/footer
// line tiled over it), placed on the sheet: its glyphs and their rows
// (malloc'd, grown as glyphs come; released with the record). Held from the
// page that draws it until the sheet is composed. `banded` is set while a
// drawing kept for the sheet is made in a band of its own.
struct SheetInkStore {
  SheetInkGlyph* glyphs;
  uint32_t count;
  uint32_t capacity;
  uint8_t* bits;
  uint32_t bitBytes;
  uint32_t bitCapacity;
  uint32_t banded;
};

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
  // The work arrays of polygon scan conversion (malloc'd): kept from one fill
  // to the next, grown when a larger outline comes, released with the record.
  BYTE* scanWork;
  size_t scanWorkBytes;
  BYTE brushTile[kRmJobBrushTileBytes];
  INT brushTileWidth;
  INT brushTileHeight;
  BYTE* brushBitmap;
  INT brushBitmapWidth;
  INT brushBitmapHeight;
  // The user patterns this job loaded (page.userPatternCount entries): the
  // job's own, so another document cannot replace them under it.
  CmdUserPatternEntry* userPatterns;
  OutputModeState outputMode;
  // The document paper's class, noted at each page start (BandNotePaperClass):
  // bit 0 one paper group, bit 1 the other, bit 2 a user size.
  DWORD paperClassBits;
  // The paper ids of the forms looked up on this page (ComFormToPaperId),
  // `pageFormCount` entries: the printer's form list is read once a page
  // rather than at every zoom and paper query of the band set-up. Cleared at
  // each page start.
  struct {
    DWORD form;
    int code;
    WORD paperId;
  } pageForms[4];
  INT pageFormCount;
  SheetInkStore sheetInk;
  // The memory budget the band control's probe found for one and for two
  // planes, probed once a job; `generation` 0 not probed yet.
  struct {
    ULONGLONG bytes;
    ULONG generation;
  } bandBudget[2];

  // ------------------------------------------------- the job data store
  WORD outputState;      // JobOutputState
  HANDLE outputPrinter;  // the channel's spooler handle; null when closed
  BOOL ownDocument;      // the handle is a raw document the channel started itself
  WORD firstStoredPage;  // physical page index of the store's first page
  WORD storedPageCount;
  VarArray pageRecords;  // JobStorePageRecord, one per stored page
  DWORD bufferFill;
  BYTE buffer[kJobOutputBufferBytes];
  TmpFile storeFile;
  const ResModule* owner;  // the resource file: texts of messages
  HANDLE outputFile;       // of output-to-folder mode; INVALID_HANDLE_VALUE when none
  BOOL outputFileFailed;   // a write to the output file failed
  VarArray index;          // JobStoreIndexEntry, one per stored page
  JobStoreCursor cursor;
};
