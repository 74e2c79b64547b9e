/*
 * Mirrors lines while they are being read: a raw read lets the input fill the caller's buffer,
 * then swaps pixels from both ends towards the middle. RstMirrorX::create chooses a class from the
 * input's header, and each raw class checks that header again, because it can also be created
 * directly. Every raw read goes through read_input first, so the swapping code only meets full
 * lines. Width and line size are taken once, in the constructor, and the reads rely on the input
 * keeping that format.
 */
#include "raster/geometry/RstMirrorX.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/BitReverseOutput.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstMirrorXRLE.h"

RstMirrorX::RstMirrorX(RstRead* input) : RstProcess(input) {
  const RstHeader h(*input);
  width_ = h.width;
  const uint64_t l = h.raw_line_bytes();
  // A line above kMaxLineBytes is stored as size 0, so read_input fails instead of the reads
  // working with a truncated 32-bit size.
  line_bytes_ = l <= RstHeader::kMaxLineBytes ? static_cast<uint32_t>(l) : 0;
  input_bytes_ = input->line_bytes();
}

bool RstMirrorX::read_input(void* line) {
  // The zero test stands first, so the input isn't touched when there is no usable line size. A
  // short line counts as failure, although part of it may already be in the caller's buffer.
  return line_bytes_ != 0 && link()->read(line) == line_bytes_;
}

namespace {

// A variant's create: -2 for a null node, -3 unless raw lines of `bits` x
// `samples` (any number of samples for 0).
template <class Make>
RstRead* create_variant(RstRead* node, uint32_t bits, uint32_t samples, const char* text,
                        Make make) {
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*node);
  // Passing 0 for `samples` accepts any count except zero itself, which would give pixels of no
  // bytes.
  if (h.encode_type != RstEncodeType::kRaw || h.bits_per_sample != bits ||
      (samples != 0 && h.samples_per_pixel != samples) || h.samples_per_pixel == 0 ||
      !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // make() runs only after all the checks have passed; a failed allocation reaches this call as
  // null.
  return rst_create_end(static_cast<RstRead*>(make()), guard);
}

// Exchanges pixel i and pixel W - 1 - i, pixels of kBpp bytes.
template <unsigned kBpp>
void mirror_pixels(uint8_t* line, uint32_t width) {
  // Needs a width of at least 1, since width - 1 is unsigned. With three 3-byte pixels, a starts
  // at byte 0 and b at 6; after one exchange both stand at 3 and the loop ends, leaving the middle
  // pixel alone. Bytes inside a pixel keep their order.
  uint8_t* a = line;
  uint8_t* b = line + uint64_t{width - 1} * kBpp;
  for (; a < b; a += kBpp, b -= kBpp) {
    for (unsigned k = 0; k < kBpp; ++k) std::swap(a[k], b[k]);
  }
}

}  // namespace

RstRead* RstMirrorX::create(RstRead* node) {
  static const char* const kText = "RstMirrorX::create()";
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*node);
  RstRead* made;
  if (h.encode_type == RstEncodeType::kRaw && h.bits_per_sample == 1 && h.samples_per_pixel == 1) {
    made = RstMirrorX1::create(node);
  } else if (h.encode_type == RstEncodeType::kRaw && h.bits_per_sample == 8) {
    switch (h.samples_per_pixel) {
      case 1:
        made = RstMirrorX8::create(node);
        break;
      case 3:
        made = RstMirrorX24::create(node);
        break;
      case 4:
        made = RstMirrorX32::create(node);
        break;
      default:
        // A count of 0 samples also lands here and is then refused by create_variant under the
        // RstMirrorXany text.
        made = RstMirrorXany::create(node);
        break;
    }
  } else if (h.encode_type == RstEncodeType::kRunLength && h.bits_per_sample == 1 &&
             h.samples_per_pixel == 1) {
    made = RstMirrorXRLE::create(node);
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kText);
    return nullptr;
  }
  return rst_create_end(made, guard);
}

RstRead* RstMirrorX1::create(RstRead* node) {
  return create_variant(node, 1, 1, "RstMirrorX1::create()",
                        [&] { return new (std::nothrow) RstMirrorX1(node); });
}

RstRead* RstMirrorX8::create(RstRead* node) {
  return create_variant(node, 8, 1, "RstMirrorX8::create()",
                        [&] { return new (std::nothrow) RstMirrorX8(node); });
}

RstRead* RstMirrorX24::create(RstRead* node) {
  return create_variant(node, 8, 3, "RstMirrorX24::create()",
                        [&] { return new (std::nothrow) RstMirrorX24(node); });
}

RstRead* RstMirrorX32::create(RstRead* node) {
  return create_variant(node, 8, 4, "RstMirrorX32::create()",
                        [&] { return new (std::nothrow) RstMirrorX32(node); });
}

RstRead* RstMirrorXany::create(RstRead* node) {
  return create_variant(node, 8, 0, "RstMirrorXany::create()",
                        [&] { return new (std::nothrow) RstMirrorXany(node); });
}

RstMirrorXany::RstMirrorXany(RstRead* input) : RstMirrorX(input) {
  pixel_bytes_ = RstHeader(*input).samples_per_pixel;
}

unsigned RstMirrorX1::read(void* line) {
  if (!read_input(line)) return 0;
  auto* b = static_cast<uint8_t*>(line);
  const uint32_t l = line_bytes_;
  const auto& t = kRstBitReverseTable;
  // At i == j the middle byte is simply reversed in place. The test j < l ends the loop for a
  // one-byte line, where --j wraps from 0 to the largest uint32_t.
  for (uint32_t i = 0, j = l - 1; i <= j && j < l; ++i, --j) {
    const uint8_t x = b[i];
    b[i] = t[b[j]];
    b[j] = t[x];
  }
  // For width 10, the bytes 80 00 become 00 01 after the exchange. With r = 2 each byte moves left
  // by 6 and takes the top 6 bits of its neighbour, giving 00 40: pixel 0 is now pixel 9.
  const uint32_t r = width_ % 8;
  if (r != 0) {
    // The input's tail bits now stand at the head of byte 0: shift them out.
    for (uint32_t k = 0; k + 1 < l; ++k)
      b[k] = static_cast<uint8_t>((b[k] << (8 - r)) | (b[k + 1] >> r));
    b[l - 1] = static_cast<uint8_t>(b[l - 1] << (8 - r));
  }
  return l;
}

unsigned RstMirrorX8::read(void* line) {
  if (!read_input(line)) return 0;
  auto* b = static_cast<uint8_t*>(line);
  std::reverse(b, b + width_);
  return line_bytes_;
}

unsigned RstMirrorX24::read(void* line) {
  if (!read_input(line)) return 0;
  mirror_pixels<3>(static_cast<uint8_t*>(line), width_);
  return line_bytes_;
}

unsigned RstMirrorX32::read(void* line) {
  if (!read_input(line)) return 0;
  mirror_pixels<4>(static_cast<uint8_t*>(line), width_);
  return line_bytes_;
}

unsigned RstMirrorXany::read(void* line) {
  if (!read_input(line)) return 0;
  uint8_t* a = static_cast<uint8_t*>(line);
  uint8_t* b = a + uint64_t{width_ - 1} * pixel_bytes_;
  // While a < b the two are at least one whole pixel apart, so the ranges given to swap_ranges
  // don't overlap.
  for (; a < b; a += pixel_bytes_, b -= pixel_bytes_) std::swap_ranges(a, a + pixel_bytes_, b);
  return line_bytes_;
}
