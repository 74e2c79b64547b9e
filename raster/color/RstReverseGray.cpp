/*
 * Creates the stages that invert gray or RGB samples and relabel the colour type to match. Both
 * public creates run one shared template, each with its own Kind. The template checks the input,
 * settles the target colour type and then takes one of two routes. Raw lines get the Stage itself,
 * whose header() writes the target over the base class's answer; coded lines get an RstPixelNot
 * with an RstReinterpret on top that carries the target in its header.
 */
#include "raster/color/RstReverseGray.h"

#include <new>
#include <string>

#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/pixelops/RstReinterpret.h"

// The create steps that the gray and RGB reversals share; the two differ in
// the colour types they take, their channel count and their texts.
class RstReverseStage {
 public:
  // What differs between the two reversals. Both functions dereference the colour type, so callers
  // must rule out null before calling them.
  struct Kind {
    const char* text;
    std::uint32_t channels;
    bool (*fits)(const RstColorType*);
    // The default target for an input colour type, or null when there is none.
    const RstColorType* (*target)(const RstColorType* input, const RstHeader& h);
  };

  template <class Stage>
  static RstRead* create(RstRead* input, const RstColorType* color_type, const Kind& kind) {
    RstCreateGuard guard(input);
    if (!input || (color_type && !kind.fits(color_type))) {
      rst_report(RST_STATUS_BAD_ARGUMENT, kind.text);
      return nullptr;
    }
    RstHeader h(*input);
    // The null test has to stand before fits, which calls a method on the colour type.
    if (h.samples_per_pixel != kind.channels || !h.color_type || !kind.fits(h.color_type)) {
      rst_report(RST_STATUS_BAD_LINK, kind.text);
      return nullptr;
    }
    const RstColorType* target = color_type;
    if (!target) {
      // Applies only when the caller named no target: 8-bit L* is refused here, but passes with an
      // explicit gray target.
      if (h.color_type->is_lstar() && h.bits_per_sample != 1) {
        rst_report(RST_STATUS_BAD_LINK, std::string(kind.text) + " L* is supported only 1bit");
        return nullptr;
      }
      target = kind.target(h.color_type, h);
      if (!target) {
        rst_report(RST_STATUS_BAD_COLOR_TYPE, kind.text);
        return nullptr;
      }
    }
    if (h.encode_type != RstEncodeType::kRaw) {
      RstRead* inverted = RstPixelNot::create(input);  // reports its own failure
      if (!inverted) return nullptr;
      // The rest of h is still the input's header, so only the colour type changes and the encode
      // type is kept.
      h.color_type = target;
      RstRead* node = RstReinterpret::create(inverted, h);
      if (!node) return nullptr;
      return rst_create_end(node, guard);
    }
    return rst_create_end(new (std::nothrow) Stage(input, target), guard);
  }
};

namespace {

bool is_gray_kind(const RstColorType* t) { return t->is_gray() || t->is_gray_reverse(); }
bool is_rgb_kind(const RstColorType* t) { return t->is_rgb() || t->is_cmy(); }

// Compares by pointer, which is narrower than the is_gray_kind test before it: a gray type other
// than these instances gets no default and ends in RST_STATUS_BAD_COLOR_TYPE unless the caller
// names a target.
const RstColorType* gray_target(const RstColorType* in, const RstHeader&) {
  if (in->is_lstar()) return RstColorType::gray_reverse();  // 1 bit only, checked before
  if (in == RstColorType::gray()) return RstColorType::gray_reverse();
  if (in == RstColorType::gray_reverse()) return RstColorType::gray();
  return nullptr;
}

const RstColorType* rgb_target(const RstColorType* in, const RstHeader&) {
  if (in == RstColorType::rgb()) return RstColorType::cmy();
  if (in == RstColorType::cmy()) return RstColorType::rgb();
  return nullptr;
}

const RstReverseStage::Kind kGray{"RstReverseGray::create()", 1, is_gray_kind, gray_target};
const RstReverseStage::Kind kRGB{"RstReverseRGB::create()", 3, is_rgb_kind, rgb_target};

}  // namespace

RstRead* RstReverseGray::create(RstRead* input, const RstColorType* color_type) {
  return RstReverseStage::create<RstReverseGray>(input, color_type, kGray);
}

void RstReverseGray::header(RstHeader& header) {
  RstPixelNot::header(header);
  // Set after the base call has filled the header, so that the target is what the reader sees.
  header.color_type = color_type_;
}

RstRead* RstReverseRGB::create(RstRead* input, const RstColorType* color_type) {
  return RstReverseStage::create<RstReverseRGB>(input, color_type, kRGB);
}

void RstReverseRGB::header(RstHeader& header) {
  RstPixelNot::header(header);
  header.color_type = color_type_;
}
