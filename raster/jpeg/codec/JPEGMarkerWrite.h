// Marker segments the JPEG encoder writes (ITU-T T.81 Annex B): the header
// from SOI to SOS with the JFIF APP0, JPEG fax APP1 or a caller's APP1
// segment, and the restart markers and EOI between and after the coded data.
// While writing the tables the header writer stores their stream positions
// in the encoder header record, and it records where the frame header's
// height lies so that an open height can be patched at the end.
#pragma once

#include <cstdint>

struct JPEGCodecContext;

// Longest APP1 segment length (the length field counts itself) a caller's
// writer may produce.
inline constexpr int64_t kJPEGMaxApp1Length = 65534;

// Writes SOI, the application segment, DHT, DQT, DRI, SOF0 and SOS. Returns
// 1; -11 when a write fails, -3 when an APP1 payload is too long, or the APP1
// writer's failure as -11. The stream keeps what was written.
int32_t jpeg_write_header_markers(JPEGCodecContext* c);
// Puts the next RSTn marker into the output buffer.
void jpeg_put_restart_marker(JPEGCodecContext* c);
// Writes `height` at the frame header's height field and returns to the end
// of the stream. 1 or -11.
int32_t jpeg_patch_frame_height(JPEGCodecContext* c, uint16_t height);
