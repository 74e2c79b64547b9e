// The page file of page-file mode: for each page one record holding the
// CCITT T.6 (MMR) coded black and red planes of the page, read back by the
// preview and sent to the printer. A wire format; every integer is
// big-endian. A record is a sequence of segments, each a 16-bit marker, a
// length (32 bits for data, 16 bits for the others) and that many bytes:
//
//   ZNMMR_PLANES 1 when the record holds two planes, else 0
//   ZNMMR_PLANE 0, black plane        when the black image has ink or the red one has none
//   ZNMMR_PLANES 1                    when both planes are written
//   ZNMMR_PLANE 1, red plane          when the red image has ink
//   ZNMMR_PLANES 0
//
// and a plane is ZNMMR_SIZE (width, height), ZNMMR_CODING 0x0207, the MMR
// stream in data segments of at most 0x7FFFFFFF bytes (one, normally),
// ZNMMR_CODING 0x0200: 30 + n bytes for a stream of n bytes.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/core/OutputStorage.h"
#include "tiffops/common/PageOutputParams.h"

inline constexpr uint16_t ZNMMR_DATA = 0x9B5C;
inline constexpr uint16_t ZNMMR_CODING = 0x9B5D;
inline constexpr uint16_t ZNMMR_PLANES = 0x9B5E;
inline constexpr uint16_t ZNMMR_SIZE = 0x9B5F;
inline constexpr uint16_t ZNMMR_PLANE = 0x9B60;

inline constexpr uint16_t kZNMMRCodingBegin = 0x0207;
inline constexpr uint16_t kZNMMRCodingEnd = 0x0200;
inline constexpr uint32_t kZNMMRMaxDataSegment = 0x7FFFFFFF;
// Data are copied out in pieces of at most this many bytes.
inline constexpr uint32_t kZNMMRCopyPiece = 0xFFFC;

// The ZNMMR_SIZE segment with the width and height of page 1 of `path`.
// False, writing nothing, when the file cannot be opened.
bool WriteSizeSegment(OutputStream& stream, const char* path);

// Codes page 1 of `path` (1 bit, 1 = black) as MMR with the encoder's
// default options (EOFB at the end, no uncompressed mode, no byte-aligned
// lines, most significant bit first) and writes its data segments. False,
// writing nothing, when the file cannot be opened.
bool WriteMMRDataSegments(OutputStream& stream, const char* path);

// One plane of the image in `path`: size, coding begin, data, coding end.
// The image is coded before anything is written, so a plane is written whole
// or not at all: false, writing nothing, when the file cannot be opened.
bool WritePagePlane(OutputStream& stream, const char* path);

// The data segments of the `n` bytes of `code` from its current position:
// segments of at most `max_segment` bytes (one segment of length 0 when n
// is 0), each copied in pieces of at most kZNMMRCopyPiece bytes. False after
// a report when the stream takes fewer bytes or the code ends early.
bool write_data_segments(OutputStream& stream, InputStorage& code, uint64_t n,
                         uint32_t max_segment = kZNMMRMaxDataSegment);

// The page record of the images named in `blackImage` and `redImage`, in a
// new file (prefix "ZN" in the work folder) whose name goes to `pageFile`;
// then both images are deleted. 0 when no name could be made, a plane to be
// written cannot be opened or the record cannot be written: `pageFile` is
// then empty, no record file is left and the images are kept. A missing
// image counts as one without ink. Raster-library reports pass through (run
// it under run_page_export).
int create_znmmr_file(PageOutputParams* params, WorkDirBuffer* dirs);
