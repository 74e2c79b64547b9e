// The band rasteriser's lowest layer: the drawing state, the choice of the
// plane a colour goes to, the fill of a horizontal span with a pattern and
// the transfer of a 1-bit bitmap row, each with every raster operation on
// one plane or on two (black and red).
//
// x is a page pixel column and y a row relative to bandTop; calls outside the
// band answer 0, drawings answer 1 when done.
#pragma once

#include <cstddef>

#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

struct RmPdev;

// Raster operations of the band planes.
inline constexpr int kCmdOpOr = 1;
inline constexpr int kCmdOpAnd = 2;
inline constexpr int kCmdOpXor = 3;
inline constexpr int kCmdOpCopy = 4;

// Drawing state setters: 1 done, 0 without a job record.
int CmdSetRop(RmJobData* job, char source, char combination);
int CmdResetHatchBack(RmJobData* job);
int CmdSetFillGrey(RmJobData* job, int value);
int CmdSetHatchStyle(RmJobData* job, int value);
int CmdSetSecondColour(RmJobData* job, int r, int g, int b);
int CmdSetColour(RmJobData* job, int r, int g, int b);
int CmdSetHatchBackColour(RmJobData* job, int r, int g, int b);

// trunc((300 R + 590 G + 110 B) / 999.6): white gives 255.
int CmdLuminance(int r, int g, int b);

struct CmdDrawState {
  int fillKind;  // 0 read as 1
  int rasterOp;  // 0 read as 4
  int fillGrey;
  int hatchBackGrey;
  int hatchStyle;
};
CmdDrawState CmdGetDrawState(const PageOutputParams* block);

DWORD CmdHatchColour(const RmJobData* job);
int CmdColourToRed(const RmJobData* job, DWORD colour);
int CmdGreyIsForcedBlack(const PageOutputParams* block, int grey);
int CmdRedGreyIsForcedRed(const PageOutputParams* block, int grey, int mode);

// Chooses the band operation of a mix (kind 1) or ternary (kind 2) raster
// operation code; 0, or -1 for another kind.
int RopToBandOperation(RmJobData* job, int kind, DWORD code);

int CmdFillSpan(RmJobData* job, LONG x, LONG y, LONG width);
// Spans for every row from the top to the row above the bottom. Answers 0.
int BandFillRect(RmJobData* job, POINTL topLeft, POINTL bottomRight);

// Writes one row of a 1-bit bitmap (modified in place) at (x, y); mode 0 or
// less: plane by colour, 1 black plane, 2 red plane. The row is drawn when it
// lies in the band (its bottom edge included), whether or not the bitmap's
// other rows (`height` of them) do: a bitmap cut by a band boundary keeps
// the rows of each band.
int CmdDrawBits(RmJobData* job, LONG x, LONG y, LONG width, LONG height, BYTE* source, int mode);
int CmdDrawBitsClipped(RmJobData* job, LONG x, LONG y, LONG width, LONG height, BYTE* source,
                       LONG clipLeft, LONG clipRight, int mode);
// Rows firstRow to endRow - 1 of a 1-bit bitmap of `height` rows, `stride`
// bytes apart, whose top-left pixel is at (x, y), each written as
// CmdDrawBitsClipped writes it within columns clipLeft to clipRight - 1; rows
// outside the band are left out. The bitmap is not changed: a row that the
// drawing state masks or inverts is prepared in `scratch` ((width + 7) / 8
// bytes). The state is read once for all rows. 1 when any row was drawn; 0
// also when rows are closer than (width + 7) / 8 bytes.
int CmdDrawBitmapRows(RmJobData* job, LONG x, LONG y, LONG width, LONG height, const BYTE* bits,
                      size_t stride, LONG firstRow, LONG endRow, LONG clipLeft, LONG clipRight,
                      int mode, BYTE* scratch);

// Saves the plane rows between two points for an XOR fill over them; 1, 0
// when the area is empty or outside the band, -1 when no memory.
int CmdSaveArea(RmJobData* job, POINTL corner1, POINTL corner2);
int CmdFreeSavedArea(RmJobData* job);

// The point buffer of the job record for the path back end's vertices.
// Allocates room for `count` points once per job record (a buffer of that
// size or more stays, a smaller one grows) and empties it, figures and all:
// 1, or 0 when the count is not positive, too large or cannot be allocated.
int CmdAllocPointBuffer(RmPdev* pdev, LONG count);
// Releases it with the figure sizes of a clip polygon held in it: 1, 0 when
// there is no buffer.
int CmdFreePointBuffer(RmPdev* pdev);
// Appends a point: 1, 0 when the buffer is missing or full.
int CmdAppendPoint(RmPdev* pdev, LONG x, LONG y);
