/*
 * Paints over the masked pixels of an L*a*b* page with background colour found nearby, one line
 * per read. create checks the three inputs and passes them on as page, grown mask, mask, and this
 * order fixes the window numbers 0, 1 and 2. read moves the windows with advance, then asks
 * window_mean for a colour under window 1 and, failing that, under window 2.
 */
#include "raster/segment/RstGenerateBackFromMask.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstLayerColor.h"
#include "raster/segment/RstLayerStages.h"

namespace {}  // namespace

RstGenerateBackFromMask::RstGenerateBackFromMask(const std::vector<RstRead*>& inputs,
                                                 const RstRingBufferSpec& window,
                                                 const RstColorType* color_type)
    : RstFilterMaskRef(inputs, window) {
  rst_layer_white(color_type, 3, white_);
}

RstGenerateBackFromMask::~RstGenerateBackFromMask() = default;

RstRead* RstGenerateBackFromMask::create(RstRead* page, RstRead* grown, RstRead* mask,
                                         const RstRingBufferSpec& window) {
  constexpr const char* kText = "RstGenerateBackFromMask::create()";
  RstCreateGuard guard(page, grown, mask);
  if (!page || !grown || !mask || window.width == 0 || window.height == 0 ||
      window.centre_x >= window.width || window.centre_y >= window.height) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader p(*page);
  const RstHeader g(*grown);
  const RstHeader m(*mask);
  if (!rst_plain_8bit(p, 3) || !p.color_type || !p.color_type->is_lab() || !rst_plain_8bit(g, 1) ||
      !rst_plain_8bit(m, 1) || g.width != p.width || g.height != p.height || m.width != p.width ||
      m.height != p.height) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  RstGenerateBackFromMask* node = nullptr;
  // The nothrow new covers only the node; building the vectors of inputs can still throw, and both
  // cases end with a null node.
  try {
    node = new (std::nothrow)
        RstGenerateBackFromMask(std::vector<RstRead*>{page, grown, mask}, window, p.color_type);
  } catch (const std::bad_alloc&) {
    node = nullptr;
  }
  return rst_create_end(node, guard);
}

bool RstGenerateBackFromMask::window_mean(const RstRingBuffer& mask, uint32_t x,
                                          uint8_t* colour) const {
  const RstRingBuffer& page = window(0);
  uint64_t count = 0, s0 = 0, s1 = 0, s2 = 0;
  for (uint32_t r = 0; r < window_.height; ++r) {
    const uint8_t* m = mask.line(r) + x;
    const uint8_t* p = page.line(r) + uint64_t{x} * 3;
    for (uint32_t i = 0; i < window_.width; ++i, p += 3) {
      // Any value but 0 counts as masked and is left out of the mean.
      if (m[i] != 0) continue;
      ++count;
      s0 += p[0];
      s1 += p[1];
      s2 += p[2];
    }
  }
  if (count == 0) return false;
  colour[0] = rst_layer_mean(s0, count);
  colour[1] = rst_layer_mean(s1, count);
  colour[2] = rst_layer_mean(s2, count);
  return true;
}

unsigned RstGenerateBackFromMask::read(void* line) {
  if (!advance()) return 0;
  const uint32_t cx = window_.centre_x;
  // Image column x sits at ring column x + cx: with a centre of 2, column 0 starts at byte 6 of
  // the page line.
  const uint8_t* page = window(0).line(window_.centre_y) + uint64_t{cx} * 3;
  const uint8_t* grown = window(1).line(window_.centre_y) + cx;
  uint8_t* out = static_cast<uint8_t*>(line);
  uint8_t fill[3];
  // Starting afresh on each line keeps a line's result independent of whether the lines above were
  // read or skipped.
  std::memcpy(fill, white_, 3);
  for (uint32_t x = 0; x < width_; ++x, out += 3) {
    if (grown[x] != 255) {
      std::memcpy(out, page + uint64_t{x} * 3, 3);
      continue;
    }
    // Ring column x is the window's left edge for image column x.
    if (!window_mean(window(1), x, fill)) window_mean(window(2), x, fill);
    // If both means fail, fill still holds the colour of the last masked pixel on this line, or
    // white.
    std::memcpy(out, fill, 3);
  }
  return line_bytes_;
}
