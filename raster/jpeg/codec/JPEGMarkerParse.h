// The JPEG decoder's own marker parsing (ITU-T T.81 Annex B): the header parse
// from SOI to the first scan header, the marker read and search, the segment
// readers that the entropy decoder reuses between scans and at restarts, and
// the stream probe rstReadJPEGImageInfo.
//
// Every length, count and selector from the stream is checked before use: a
// segment reader never reads past its segment's length, and a segment too
// short for what it must hold gives -3. While the context has no input
// buffer, bytes come straight from the stream (bounded by read_limit when it
// is not negative); afterwards they come from the buffer.
#pragma once

#include <cstdint>

struct JPEGCodecContext;
struct LiranoStream;

// The result of the stream probe: the image record, then the thumbnail's.
struct JPEGImageInfo {
  JPEGImageInfo* next;
  int32_t status;  // the header parse result
  int32_t kind;    // 1 image, 2 thumbnail
  uint32_t width;
  uint32_t height;
  uint32_t format;
  uint32_t x_resolution;
  uint32_t y_resolution;
  uint32_t coding;  // 0x20 for JPEG data; a thumbnail's extra word
  uint32_t tag;     // kJPEGImageInfoTag
  void* owned[3];   // malloc'ed by whoever fills them; left null by the probe
};
inline constexpr uint32_t kJPEGImageInfoTag = 6;

// Parses from the stream's position to the end of the first scan header.
// Returns 1, 100 (no resolution) or a negative status.
int32_t jpeg_parse_header(JPEGCodecContext* c);

// The next byte, or -1 at the end of the data.
int jpeg_next_byte(JPEGCodecContext* c);
// Reads a 16-bit value, most significant byte first; -1 at the end.
int32_t jpeg_next16(JPEGCodecContext* c);
// Skips n bytes; false when the data ends first.
bool jpeg_skip_bytes(JPEGCodecContext* c, int64_t n);

// Marker read: the pending marker, else 0xFF (fill bytes skipped) and a code;
// -3 for a byte other than 0xFF or an 0xFF 0x00 pair, -11 at the end.
int32_t jpeg_read_marker(JPEGCodecContext* c);
// Marker search: the pending marker, else the next code after an 0xFF that is
// not 0x00; -11 at the end.
int32_t jpeg_search_marker(JPEGCodecContext* c);

// Segment readers, called after their marker; 1 (JFIF may give 100) or a
// negative status.
int32_t jpeg_read_frame_header(JPEGCodecContext* c);
int32_t jpeg_read_scan_header(JPEGCodecContext* c);
int32_t jpeg_read_huffman_tables(JPEGCodecContext* c);
int32_t jpeg_read_quant_tables(JPEGCodecContext* c);
int32_t jpeg_read_restart_interval(JPEGCodecContext* c);
int32_t jpeg_read_dnl(JPEGCodecContext* c);
int32_t jpeg_read_app0(JPEGCodecContext* c);
int32_t jpeg_read_app1(JPEGCodecContext* c);
int32_t jpeg_read_comment(JPEGCodecContext* c);
// Reads a table or information segment (DHT, DQT, DRI, APP0, APP1, COM,
// other APPn skipped): its reader's result, or 0 for any other marker.
int32_t jpeg_read_segment(JPEGCodecContext* c, int32_t marker);
// Skips a segment with a length field (other APPn, and tables the decoder
// does not use between scans).
int32_t jpeg_skip_segment(JPEGCodecContext* c);

// Replaces Huffman tables lent by the caller's preset tables with own copies
// (they are never changed or freed here). 1, or -1.
int32_t jpeg_own_huffman_tables(JPEGCodecContext* c);

// Probes the stream: a list of the image record and, when the stream has a
// JFIF or JFXX thumbnail, its record; null when the first record cannot be
// allocated. The stream is left where it was.
JPEGImageInfo* rstReadJPEGImageInfo(LiranoStream* stream);
// Frees the records of a probe result (null allowed).
void rstFreeJPEGImageInfo(JPEGImageInfo* list);
