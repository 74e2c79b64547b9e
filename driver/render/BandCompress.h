// Compression of the images queued in a band's image list, in place, when
// the band is flushed: one dispatcher chooses between the driver's own
// lossless coder, baseline JPEG through libjpeg and the outside compression
// library by the compression the job asked for, the image's format and
// depth, its raster operation and its size. When no encoder fits or one
// gives up, the image stays exactly as it was; only a broken read-back of
// the work file is fatal.
#pragma once

#include "platform/win/win_types.h"

struct TmpFile;
struct CompInterface;

// Encodings (the image header's encoding byte and the job's requested kind).
inline constexpr BYTE kBandEncodingLossless = 8;
inline constexpr BYTE kBandEncodingJpeg = 4;
inline constexpr BYTE kBandEncodingLibraryOne = 7;  // library mode 1
inline constexpr BYTE kBandEncodingLibraryTwo = 6;  // library mode 2

// Image formats (the image header's format byte).
inline constexpr BYTE kBandFormatDirect = 4;      // 24-bit pixels, blue, green, red
inline constexpr BYTE kBandFormatGrey = 3;        // 8-bit grey stored inverted, 0 white
inline constexpr BYTE kBandFormatGreyIndex = 10;  // indices into the grey map
inline constexpr BYTE kBandFormatIndex = 11;      // palette indices
inline constexpr BYTE kBandFormatJpeg = 5;        // a JPEG stream

// Answers of the dispatcher.
inline constexpr int kBandCompressed = 0;
inline constexpr int kBandNotCompressed = 1;
inline constexpr int kBandFatal = 0x1000;

// Statuses of the encoders; a status with bit 12 set is fatal.
inline constexpr int kBandStatusDone = 0;
inline constexpr int kBandStatusRefused = 2;    // coder or library refused
inline constexpr int kBandStatusNoFit = 3;      // no smaller result, or the coder failed
inline constexpr int kBandStatusNoScratch = 4;  // scratch memory missing
inline constexpr int kBandStatusWorkFile = 5;   // work file unusable
inline constexpr int kBandStatusBadArgument = 16;
inline constexpr int kBandStatusShortRead = 0x1005;  // the work file gave back too little

// Images smaller than this are not worth compressing.
inline constexpr DWORD kBandCompressMinLength = 1024;

// What the band flush knows of one queued image.
struct BandImageRequest {
  DWORD compressible;  // compressed only when 1
  BYTE bitsPerPixel;   // 1, 8 or 24
  DWORD width;         // pixels
  DWORD height;
  BYTE* encoding;      // receives the encoding used; untouched while raw
  BYTE requestedKind;  // the job's kind: 8, 4, 7 or 6, anything else none
  BYTE* format;        // kBandFormat…; JPEG output sets kBandFormatJpeg
  DWORD* length;       // raw length on entry, compressed length after
  TmpFile* workFile;   // the blit state's work file
  BYTE ropKind;        // raster operation: kind 2 code 0xCC is a source copy
  DWORD rop;
  const BYTE* greyMap;  // 256 grey values (stored inverted) of format-10 indices
  WORD paletteCount;    // palette fields of the image header; not used here
  WORD paletteEntryBytes;
  WORD paletteBytes;
  CompInterface* library;  // may be null
};

// Compresses the image in `data` (at least *length bytes, holding the
// packed rows) in place. kBandCompressed, kBandNotCompressed (the image is
// as it was) or kBandFatal; kBandNotCompressed for a null request or data.
int BandImageCompress(const BandImageRequest* request, BYTE* data);

// The own coder, for (format, bits) (4, 24), (3, 8), (11, 8) or (10, 8):
// into a buffer as large as the raw image, or, when that is not to be had,
// streamed through the work file with a scratch of two rows.
int BandCompressLossless(TmpFile* workFile, BYTE format, BYTE bitsPerPixel, DWORD width,
                         DWORD height, BYTE* encoding, DWORD* length, BYTE* data);

// Baseline JPEG of quality 83 with optimised Huffman tables, for (4, 24),
// (3, 8) and (10, 8) (format 10 through `greyMap`), streamed through the
// work file. The encoder is given RGB and upright grey: blue-green-red pixels
// are reordered, stored grey inverted, row by row in a scratch, so the image
// is never touched unless the result replaces it. A libjpeg error ends the
// attempt without ending the process; its messages go nowhere.
int BandCompressJpeg(TmpFile* workFile, BYTE* format, BYTE bitsPerPixel, DWORD width, DWORD height,
                     BYTE* encoding, DWORD* length, BYTE* data, const BYTE* greyMap);

// The outside library for 1-bit images: kind 7 is library mode 1, kind 6
// mode 2. The library's size is checked against the raw length before
// anything is copied, and its bytes reach the image only when every call
// succeeded.
int BandCompressLibrary(BYTE kind, CompInterface* library, BYTE format, BYTE bitsPerPixel,
                        DWORD width, DWORD height, BYTE* encoding, DWORD* length, BYTE* data);

// Test hook: memory-path buffers above `limit` bytes are treated as not to
// be had, so that the own coder streams through the work file. A limit of 0
// turns the hook off.
void BandCompressMemoryLimitForTest(DWORD limit);
