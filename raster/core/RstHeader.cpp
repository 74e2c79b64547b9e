/*
 * Builds link headers from given values or by asking a node, works out the size of a raw line, and
 * compares two headers.
 */
#include "raster/core/RstHeader.h"

#include <utility>

#include "raster/core/RstRoot.h"

RstHeader::RstHeader(uint32_t w, uint32_t h, uint32_t bits, uint32_t samples, int32_t encode,
                     const RstColorType* type, CountedPointer<RstColormap> map)
    : width(w),
      height(h),
      bits_per_sample(bits),
      samples_per_pixel(samples),
      encode_type(encode),
      colormap(std::move(map)),
      color_type(type) {}

// The member defaults are set first, so a field that the node leaves alone keeps its default.
RstHeader::RstHeader(RstRoot& node) { node.header(*this); }

uint64_t RstHeader::raw_line_bytes() const {
  // 32 x 32 x 32 bits can exceed 64 bits only in theory; saturate then.
  uint64_t bits = 0;
  // Only the second product can overflow: two 32-bit factors fit in 64 bits.
  if (__builtin_mul_overflow(uint64_t{width} * samples_per_pixel, uint64_t{bits_per_sample},
                             &bits)) {
    return UINT64_MAX;
  }
  // Rounds up by the remainder, since adding 7 first could wrap near the top of the range; 9 bits
  // give 1 + 1 = 2 bytes.
  return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}

bool RstHeader::same_format(const RstHeader& other) const {
  if (width != other.width || height != other.height || bits_per_sample != other.bits_per_sample ||
      samples_per_pixel != other.samples_per_pixel || sample_format != other.sample_format ||
      encode_type != other.encode_type || color_type != other.color_type) {
    return false;
  }
  // Maps compare by content, so both must exist before either is dereferenced.
  if (!colormap || !other.colormap) return !colormap && !other.colormap;
  return *colormap == *other.colormap;
}
