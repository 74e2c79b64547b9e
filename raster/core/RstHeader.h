// The attributes of one pipeline link: size and pixel layout of the lines a
// node produces, their encoding, colour space and, for palette images, the
// shared colour map.
#pragma once

#include <cstdint>

#include "raster/core/CountedPointer.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstEncodeType.h"

class RstRoot;

class RstHeader {
 public:
  // Largest raw line a link may carry; a line of more bytes does not fit.
  static constexpr uint64_t kMaxLineBytes = 0x7FFFFFFF;

  // Every number 0, no colour map, no colour type.
  RstHeader() = default;
  RstHeader(uint32_t width, uint32_t height, uint32_t bits_per_sample, uint32_t samples_per_pixel,
            int32_t encode_type = RstEncodeType::kRaw, const RstColorType* color_type = nullptr,
            CountedPointer<RstColormap> colormap = CountedPointer<RstColormap>());
  // The header of a node's output link, filled by the node's header().
  explicit RstHeader(RstRoot& node);
  // Copies share the colour map.
  RstHeader(const RstHeader&) = default;
  RstHeader& operator=(const RstHeader&) = default;
  virtual ~RstHeader() = default;

  // Bytes of one raw line, (width x samples x bits + 7) / 8, in 64 bits.
  uint64_t raw_line_bytes() const;
  // True when a raw line of this header fits in kMaxLineBytes.
  bool line_fits() const { return raw_line_bytes() <= kMaxLineBytes; }

  // Same width, height, bits, samples, sample format and encode type, the same
  // colour type object, and equal colour maps (or none in both).
  bool same_format(const RstHeader& other) const;

  uint32_t width = 0;              // pixels per line
  uint32_t height = 0;             // lines; 0 when not known
  uint32_t bits_per_sample = 0;    // bits of one sample
  uint32_t samples_per_pixel = 0;  // samples (channels) per pixel
  int32_t sample_format = RstSampleFormat::kUnsigned;
  int32_t encode_type = RstEncodeType::kRaw;
  CountedPointer<RstColormap> colormap;      // shared colour map, or empty
  const RstColorType* color_type = nullptr;  // one of the singletons, or null
};
