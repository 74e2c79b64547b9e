#include "raster/geometry/RstClipWidth.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstClipWidthRLE.h"

namespace {

constexpr const char* kCreate = "RstClipWidth::create()";

bool is_one_bit(const RstHeader& h) { return h.bits_per_sample == 1 && h.samples_per_pixel == 1; }

bool is_byte_depth(uint32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Bits of one pixel, in 64 bits.
uint64_t bits_per_pixel(const RstHeader& h) {
  return uint64_t{h.bits_per_sample} * h.samples_per_pixel;
}

// 0xFF, or for 1-bit lines whose kept width ends inside a byte the mask of
// its used bits.
uint8_t tail_mask(const RstHeader& h, uint32_t w) {
  if (h.bits_per_sample != 1 || w % 8 == 0) return 0xFF;
  return static_cast<uint8_t>(0xFF << (8 - w % 8));
}

// The first steps of every column clip: a null node or w of 0 fails (null),
// a whole-width clip is the input itself; both return false with `result`
// set. Else true, with `h` holding the input's header.
bool begin_clip(RstRead* node, uint32_t x, uint32_t w, const char* text, RstHeader& h,
                RstRead*& result) {
  result = nullptr;
  if (!node || w == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  h = RstHeader(*node);
  if (x == 0 && w >= h.width) {
    result = node;
    return false;
  }
  return true;
}

}  // namespace

RstRead* RstClipWidth::create(RstRead* node, uint32_t x, uint32_t w) {
  RstHeader h;
  RstRead* done;
  if (!begin_clip(node, x, w, kCreate, h, done)) return done;
  RstCreateGuard guard(node);
  RstRead* clip = nullptr;
  if (h.encode_type == RstEncodeType::kRunLength) {
    clip = RstClipWidthRLE::create(node, x, w);
    if (clip == node) {
      guard.commit();
      return node;
    }
    return rst_create_end(clip, guard);
  }
  if (x >= h.width) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  if (h.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  if (h.bits_per_sample == 1) {
    if (h.samples_per_pixel != 1) {
      rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
      return nullptr;
    }
    clip = x % 8 != 0 ? RstClipWidthIS::create(node, x, w) : RstClipWidthBS::create(node, x, w);
  } else if (is_byte_depth(h.bits_per_sample)) {
    clip = RstClipWidthBS::create(node, x, w);
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  return rst_create_end(clip, guard);
}

RstClipWidth::RstClipWidth(RstRead* input, uint32_t x, uint32_t w) : RstProcess(input) {
  const RstHeader h(*input);
  w_ = w < h.width - x ? w : h.width - x;
  const uint64_t bpp = bits_per_pixel(h);
  // The variants take 1 bit only at byte steps of whole bytes per pixel or
  // with one sample, so these fit: x x bits / 8 is within the input line.
  byte_offset_ = static_cast<uint32_t>(uint64_t{x} * bpp / 8);
  out_bytes_ = static_cast<uint32_t>((uint64_t{w_} * bpp + 7) / 8);
  in_bytes_ = input->line_bytes();
}

bool RstClipWidth::initiate() {
  // An input whose line cannot hold every kept byte would be read past its
  // end.
  if (uint64_t{byte_offset_} + out_bytes_ > in_bytes_ || out_bytes_ == 0) {
    rst_report(RST_STATUS_BAD_LINK, "RstClipWidth::initiate()");
    return false;
  }
  buffer_.reset(new (std::nothrow) uint8_t[in_bytes_]);
  if (!buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstClipWidth::initiate()");
    return false;
  }
  return true;
}

void RstClipWidth::header(RstHeader& header) {
  link()->header(header);
  header.width = w_;
}

namespace {

// The steps the raw variants share; `takes` says whether the variant takes
// the input, `make` builds the node.
template <class Make>
RstRead* create_variant(RstRead* node, uint32_t x, uint32_t w, const char* text,
                        bool (*takes)(const RstHeader&, uint32_t), Make make) {
  RstHeader h;
  RstRead* done;
  if (!begin_clip(node, x, w, text, h, done)) return done;
  RstCreateGuard guard(node);
  if (x >= h.width) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (h.encode_type != RstEncodeType::kRaw || !takes(h, x) || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(make(h), guard);
}

bool bs_takes(const RstHeader& h, uint32_t x) {
  return is_byte_depth(h.bits_per_sample) || (is_one_bit(h) && x % 8 == 0);
}

bool is_takes(const RstHeader& h, uint32_t x) { return is_one_bit(h) && x % 8 != 0; }

}  // namespace

RstRead* RstClipWidthBS::create(RstRead* node, uint32_t x, uint32_t w) {
  return create_variant(node, x, w, "RstClipWidthBS::create()", bs_takes, [&](const RstHeader&) {
    return new (std::nothrow) RstClipWidthBS(node, x, w);
  });
}

RstClipWidthBS::RstClipWidthBS(RstRead* input, uint32_t x, uint32_t w)
    : RstClipWidth(input, x, w), tail_mask_(tail_mask(RstHeader(*input), w_)) {}

unsigned RstClipWidthBS::read(void* line) {
  if (!read_input()) return 0;
  uint8_t* out = static_cast<uint8_t*>(line);
  std::memcpy(out, kept(), out_bytes_);
  out[out_bytes_ - 1] &= tail_mask_;
  return out_bytes_;
}

RstRead* RstClipWidthIS::create(RstRead* node, uint32_t x, uint32_t w) {
  return create_variant(node, x, w, "RstClipWidthIS::create()", is_takes, [&](const RstHeader&) {
    return new (std::nothrow) RstClipWidthIS(node, x, w);
  });
}

RstClipWidthIS::RstClipWidthIS(RstRead* input, uint32_t x, uint32_t w)
    : RstClipWidth(input, x, w),
      left_shift_(x % 8),
      right_shift_(8 - x % 8),
      tail_mask_(tail_mask(RstHeader(*input), w_)) {}

unsigned RstClipWidthIS::read(void* line) {
  if (!read_input()) return 0;
  const uint8_t* b = kept();
  uint8_t* out = static_cast<uint8_t*>(line);
  const uint32_t n = out_bytes_;
  const unsigned s = left_shift_;
  const unsigned r = right_shift_;
  for (uint32_t k = 0; k + 1 < n; ++k) {
    out[k] = static_cast<uint8_t>((b[k] << s) | (b[k + 1] >> r));
  }
  // The last output byte takes bits of one more input byte only when the
  // line has one.
  const bool more = uint64_t{byte_offset_} + n < in_bytes_;
  out[n - 1] = static_cast<uint8_t>((b[n - 1] << s) | (more ? b[n] >> r : 0));
  out[n - 1] &= tail_mask_;
  return n;
}
