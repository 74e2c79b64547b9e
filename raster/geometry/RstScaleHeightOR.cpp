/*
 * Reduces bilevel images by merging each group of source lines into one. Both create methods share
 * create_group, and both reads share combine, where only the operator differs. The running
 * position, advanced by one step per target line, fixes where a group ends, while the count of
 * lines read marks where it starts.
 */
#include "raster/geometry/RstScaleHeightOR.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeight0D.h"

namespace {

template <class Make>
RstRead* create_group(RstRead* node, uint32_t height, const char* text, Make make) {
  return rst_scale_create(
      node, height, text, [&](const RstHeader& h) { return height == h.height; },
      [&](const RstHeader& h) {
        if (rst_scale_depth(h) != RstScaleDepth::kBit) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (!rst_scale_size_ok(h.height) || !rst_scale_size_ok(height)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (h.height < height) return rst_scale_height_nn(node, height);
        // Lines are combined whole.
        if (!rst_scale_rows_fit(node, h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        // Only reductions get this far, so the step is at least 4096 and a group never comes out
        // empty.
        return rst_scale_made(make());
      });
}

}  // namespace

RstRead* RstScaleHeightOR::create(RstRead* input, uint32_t height) {
  return create_group(input, height, "RstScaleHeightOR::create()",
                      [&] { return new (std::nothrow) RstScaleHeightOR(input, height); });
}

RstRead* RstScaleHeightAND::create(RstRead* input, uint32_t height) {
  return create_group(input, height, "RstScaleHeightAND::create()",
                      [&] { return new (std::nothrow) RstScaleHeightAND(input, height); });
}

RstScaleHeightGroup::RstScaleHeightGroup(RstRead* input, uint32_t height, const char* initiate_text)
    : RstScaleHeight(input, height), initiate_text_(initiate_text) {
  prime_window();
}

bool RstScaleHeightGroup::initiate() {
  extra_.reset(new (std::nothrow) uint8_t[line_bytes_]);
  if (!extra_) {
    rst_report(RST_STATUS_NO_MEMORY, initiate_text_);
    return false;
  }
  return true;
}

void RstScaleHeightGroup::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = 0;
}

unsigned RstScaleHeightGroup::combine(void* line, bool use_or) {
  if (!deliver()) return 0;
  if (link()->read(line) != line_bytes_) return 0;
  ++lines_read_;
  auto* out = static_cast<uint8_t*>(line);
  const uint8_t* extra = extra_.get();
  const uint32_t n = line_bytes_;
  const auto bound = static_cast<uint32_t>((int64_t{position_} + step_ + 2048) >> 12);
  while (lines_read_ < bound) {
    if (link()->read(extra_.get()) != n) return 0;
    ++lines_read_;
    if (use_or) {
      for (uint32_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(out[k] | extra[k]);
    } else {
      for (uint32_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(out[k] & extra[k]);
    }
  }
  position_ += static_cast<int32_t>(step_);
  return n;
}
