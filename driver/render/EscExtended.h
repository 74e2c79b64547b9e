// The extended escapes 4209 to 4212: switching the extended mode and asking
// which extended functions the device offers (EXTESC_ENABLE), compressed
// bitmaps passed in chunks (EXTESC_BITMAP), the sub-mode (EXTESC_SUBMODE),
// and the duplex and pages-per-sheet requests the job controller applies at
// the start of a job (EXTESC_JOB_SETTING). Their state is the PDEV's
// EscJobSetting (EscJobSetting.h).
//
// Each takes the caller's buffers with their sizes and reads or writes
// nothing outside them. With `query` set each answers whether it is offered
// now: 1 with the mode on, 0 off, -1 without a PDEV. Result codes: -1
// missing arguments or a failed step, -2 unknown sub-code, -3 unknown
// function, group or code, -4 bad size or refused chunk, -5 unsupported
// value or image parameters, -6 not allowed now, 0 mode off or function not
// offered.
#pragma once

#include "driver/common/RenderRecords.h"
#include "driver/common/RmPdev.h"
#include "platform/win/win_types.h"

enum : WORD {
  EXTESC_ENABLE = 4209,
  EXTESC_BITMAP = 4210,
  EXTESC_SUBMODE = 4211,
  EXTESC_JOB_SETTING = 4212,
};

int EscExtEnable(RmPdev* pdev, DWORD sizeIn, const void* in, DWORD sizeOut, void* out, int query);
int EscExtBitmap(RmPdev* pdev, DWORD sizeIn, const void* in, DWORD sizeOut, void* out, int query);
int EscExtSubMode(RmPdev* pdev, DWORD sizeIn, const void* in, DWORD sizeOut, void* out, int query);
int EscExtJobSetting(RmPdev* pdev, DWORD sizeIn, const void* in, DWORD sizeOut, void* out,
                     int query);

// One chunk of EXTESC_BITMAP as the input describes it.
struct BitmapChunk {
  DWORD total;     // size of the image data over all chunks
  DWORD position;  // of this chunk in the image data
  DWORD length;
  WORD transferId;  // 0 starts a transfer
};

// Takes a chunk into the record's transfer: a transfer starts with a chunk
// at position 0 and id 0, which gets the next id (1 to 0x3FFF, then 1
// again); later chunks must carry that id (another id ends the transfer) and
// continue where the last one ended; the chunk that completes the total ends
// the transfer. The transfer id, or 0 when the chunk is refused.
WORD BitmapChunkAccept(EscJobSetting* record, const BitmapChunk* chunk);

// The picture of EXTESC_BITMAP, every part of it checked to lie within the
// input.
struct BitmapPicture {
  DWORD left;  // destination, device pixels
  DWORD top;
  DWORD width;  // 0: not scaled
  DWORD height;
  DWORD reserved20;
  DWORD reserved24;
  DWORD sourceWidth;
  DWORD sourceHeight;
  DWORD rop;
  WORD rotation;
  bool hasClip;
  SHORT clip[4];   // left, top, right, bottom
  LONG bitsWidth;  // of the bitmap header
  LONG bitsHeight;
  WORD bitCount;
  DWORD compression;
  DWORD colorsUsed;
  const BYTE* palette;  // RGBQUAD entries, paletteCount of them, or null
  DWORD paletteCount;
  const BYTE* data;  // the chunk's bytes, or null
  BitmapChunk chunk;
};

// Checks the picture and draws its first chunk: -5 for a rotation other
// than 0, 90, 180 or 270, reserved fields that are not 0 or a source size
// other than the bitmap header's; -1 for a compression other than JPEG or
// PNG or a failed step; 0 for a chunk after the first (nothing is drawn for
// it), or after the clip, raster operation and image were set.
int BitmapChunkDraw(RmPdev* pdev, const BitmapPicture* picture);
// Builds the image descriptor of the picture and hands it to the virtual
// printer's image operation, which draws nothing in this driver; 0, or -1
// for a PNG that is neither 24- nor 8-bit or when memory is short.
int BitmapImageSubmit(RmPdev* pdev, const BitmapPicture* picture);
