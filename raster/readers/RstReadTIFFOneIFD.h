// The pixel reader of one TIFF IFD without adaptations: the strip reader of
// its Compression, 16-bit samples of big-endian files brought into this
// processor's order, horizontal differencing (Predictor 2) undone.
//
// Refused with -50 (not supported): tiled pages, PlanarConfiguration 2 with
// several samples, SampleFormat 3, unequal BitsPerSample entries, sample
// depths other than 1, 2, 4, 8 and 16 bits, JPEG strips, CIE
// Lab pages, uncompressed pages with sub-sampled chroma, and Predictor 2
// pages whose layout the undo does not take (anything but 1-bit, or 8-bit
// with 1, 3 or 4 samples, decoded to raw lines). A page without pixels: -12.
// A page whose decoded size exceeds kMaxDecodedBytes, or whose line exceeds
// what a link carries: -13, before any strip is made.
#pragma once

#include <cstdint>

#include "raster/readers/RstReadTIFF.h"

class RstReadTIFFOneIFD : public RstReadTIFF {
 public:
  // Largest decoded page taken, in bytes (an A0 page at 600 dpi in 24-bit
  // colour is under 2^31).
  static constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 33;
  static constexpr int kStatusTooLarge = -13;

  // Null storage or header: -2 "RstReadTIFFOneIFD::create()".
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header);

 protected:
  RstReadTIFFOneIFD() = default;
  ~RstReadTIFFOneIFD() override = default;

 private:
  // The refusals above; false after a report.
  static bool supported(RstReadTIFFHeader& header);
};
