// The JBIG codec objects: the T.85 bi-level and the T.43 colour encoders and
// decoders in the codec-object form of TamselObject.h, over the JBIG core.
//
// Encoders write through a LiranoStream (not owned); their header callback
// takes a TamselEncoderHeader, their line callback one pixel line of the
// image, and their destroy callback completes nothing that the lines did not
// complete: callers deliver exactly the header's height of lines. A T.85
// stream is the bare bi-level image entity; a T.43 stream is framed by
// 0xFF 0xA8, the marker segments that describe the colour space, and 0xFF 0xA9
// after the last stripe.
//
// Decoders read bytes straight from an InputStorage (not owned), starting at
// its position when they are made. Their line callback returns 1 with a line,
// 0 at the end of the image without touching the line (the line count they
// were made for, or an earlier end the stream announced with NEWLEN), or the
// system's code of a decoding failure, after which every call returns 0.
#pragma once

#include <cstdint>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"

class InputStorage;

// What the header callback of a JBIG decoder fills.
struct JbigImageInfo {
  uint32_t width;
  uint32_t height;  // the lines the decoder delivers at most
  uint32_t format;  // bits per pixel << 16 | colour code
  uint32_t unused;
  int32_t zero;      // always 0
  uint8_t* palette;  // 3 x 256 bytes (all first, second, third components), or null
};

// Codec statuses of the JBIG objects beyond the core's mapped ones.
inline constexpr int32_t kJbigBadBitCount = -203;   // bits per pixel the scheme cannot code
inline constexpr int32_t kJbigUnknownColor = -204;  // colour code or kind not known

// T.85 encoder: `stripe_lines` (L0) and `max_at_shift` (MX) of 0 keep the
// core's defaults; of `options` only LRLTWO, VLENGTH and TPBON are used. An
// error object with -1 when memory runs out.
TamselObject* rstCreateJBIGT85Encoder(LiranoStream* stream, int32_t stripe_lines,
                                      int32_t max_at_shift, int32_t options);
// T.85 decoder delivering at most `count` lines, after dropping `first`
// lines. Null for a negative argument, data that is not a T.85 stream, header
// fields outside the core's limits, a read failure or no memory; the storage
// is then back where it was. A height of 0xFFFFFFFF (not yet known) counts as
// 0x7FFFFFFF lines.
TamselObject* rstCreateJBIGT85Decoder(InputStorage* storage, int first, int count);

// T.43 encoder; `options` may add kT43G4Fax and kT43PlaneSequential
// (RstEncodeJBIGOption.h). The header record's value is the resolution in
// dots per inch.
TamselObject* rstCreateJBIGT43Encoder(LiranoStream* stream, int32_t stripe_lines,
                                      int32_t max_at_shift, int32_t options);
// T.43 decoder; a `count` of -1 means every line. Null as for T.85, also for
// framing it cannot use (no 0xFF 0xA8, a bad marker segment, a plane count
// that disagrees with the version segment, an unknown kind, a palette of more
// than 256 entries, a plane-sequential stream of unknown height, or plane
// buffers above kJbigMaxPlaneBufferBytes). `status`, when given, receives the
// system's code of the refusal (1 on success).
TamselObject* rstCreateJBIGT43Decoder(InputStorage* storage, int first, int count,
                                      int32_t* status = nullptr);

// The most memory the T.43 objects take for their plane buffers.
inline constexpr uint64_t kJbigMaxPlaneBufferBytes = uint64_t{256} << 20;
