/*
 * Brings an image up to the size of its mask and supplies the groundwork for the two-input nodes
 * that do it. The create step turns the mask into an 8-bit reference of the image's size, by
 * nearest neighbour or by a guided reduction over a tee, then links image and reference under a
 * cubic or bilinear node. That node's base reads both inputs in lockstep into one sliding window,
 * whose buffers each hold a padded image line followed by its padded reference line. The window
 * must be made before lines are scaled, and a reset rewinds both inputs before refilling it.
 */
#include "raster/geometry/RstScaleMaskRef.h"

#include <cstring>

#include "raster/color/RstConvertBits1To8.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstDivide.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/geometry/RstScaleMaskRefCC.h"
#include "raster/geometry/RstScaleMaskRefLI.h"

namespace {

// Repeats the first and the last of `width` pixels of `n` bytes, which
// start `pad` pixels into `line`, over the `pad` pixels beside them.
void pad_line(uint8_t* line, uint32_t width, uint32_t n, uint32_t pad) {
  // With width 5, n 3 and pad 1 the first pixel starts at byte 3 and the last at byte 15, so the
  // copies land at bytes 0 and 18.
  uint8_t* first = line + pad * n;
  uint8_t* last = first + (width - 1) * n;
  for (uint32_t p = 1; p <= pad; ++p) {
    std::memcpy(first - p * n, first, n);
    std::memcpy(last + p * n, last, n);
  }
}

// The sample count is tested here because the call below compares it with itself and so cannot
// reject any value.
bool image_form(RstRead* node, const RstHeader& h) {
  return (h.samples_per_pixel == 1 || h.samples_per_pixel == 3 || h.samples_per_pixel == 4) &&
         rst_mask_ref_form(node, h, h.samples_per_pixel);
}

}  // namespace

bool rst_mask_ref_form(RstRead* node, const RstHeader& h, uint32_t samples) {
  return h.encode_type == RstEncodeType::kRaw && h.bits_per_sample == 8 &&
         h.samples_per_pixel == samples && !h.colormap && rst_scale_rows_fit(node, h);
}

RstRead* RstScaleMaskRef::create(RstRead* image, RstRead* mask, int method) {
  static const char* const kText = "RstScaleMaskRef::create()";
  RstCreateGuard guard(image, mask);
  if (!image || !mask || (method != 0 && method != 1)) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  }
  const RstHeader ih(*image);
  const RstHeader mh(*mask);
  const bool mask_form = mh.encode_type == RstEncodeType::kRaw &&
                         (mh.bits_per_sample == 1 || mh.bits_per_sample == 8) &&
                         mh.samples_per_pixel == 1 && !mh.colormap;
  if (mh.width < ih.width || mh.height < ih.height || !image_form(image, ih) || !mask_form) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
  }
  RstScaleStages stages(mask);
  if (!stages.add(RstConvertBits1To8::create(mask, 0, 255))) return nullptr;
  RstRead* reference = nullptr;
  RstNodeHolder<RstRead> reference_holder;
  if (method == 1) {
    if (!stages.add(RstScaleNN::create(stages.top(), static_cast<int>(ih.width), ih.height))) {
      return nullptr;
    }
    reference = stages.top();
    // If the top stage is still the mask itself, the holder stays empty, so a later failure leaves
    // the mask with the caller.
    if (reference != mask) reference_holder.reset(stages.release());
  } else {
    // The mask reduced under its own guidance: two readers of one tee in
    // step, the second as the image and the first as its reference.
    RstDivide* tee = RstDivide::create(stages.top(), 2, 8);
    if (!tee) return nullptr;
    // The tee now stands on top of the chain, so ownership passes from the stages to the tee's
    // holder.
    stages.release();
    RstNodeHolder<RstDivide> tee_holder(tee);
    RstRead* first = tee->create_reader();
    if (!first) return nullptr;
    RstRead* second = tee->create_reader();
    if (!second) return nullptr;
    reference = RstScaleMaskRefLI::create(second, first, ih.width, ih.height);
    if (!reference) return nullptr;
    // The reduced reference now reads through the tee, so from here it is held in the tee's place.
    tee_holder.release();
    reference_holder.reset(reference);
  }
  RstRead* node = method == 1 ? RstScaleMaskRefCC::create(image, reference, mh.width, mh.height)
                              : RstScaleMaskRefLI::create(image, reference, mh.width, mh.height);
  if (!node) return nullptr;
  reference_holder.release();
  return rst_create_end(node, guard);
}

RstScaleMaskRefBasic::RstScaleMaskRefBasic(RstRead* image, RstRead* reference, uint32_t width,
                                           uint32_t height)
    : target_width_(width), target_height_(height) {
  add_link(image);
  add_link(reference);
  const RstHeader ih(*image);
  const RstHeader rh(*reference);
  image_width_ = ih.width;
  image_height_ = ih.height;
  reference_width_ = rh.width;
  reference_height_ = rh.height;
  image_line_bytes_ = image->line_bytes();
  reference_line_bytes_ = reference->line_bytes();
  samples_ = ih.samples_per_pixel;
  output_line_bytes_ = samples_ * width;
}

void RstScaleMaskRefBasic::header(RstHeader& header) {
  image()->header(header);
  header.width = target_width_;
  header.height = target_height_;
}

void RstScaleMaskRefBasic::reset() {
  image()->reset();
  reference()->reset();
  lines_made_ = 0;
  if (window_.allocated()) prime();
}

bool RstScaleMaskRefBasic::make_window(uint32_t slots, uint32_t pad, const char* text) {
  // Must be set first, since reference_offset() depends on it. For a 5-pixel RGB line and pad 1
  // the reference starts at 15 + 6 = 21 and a buffer takes 21 + 5 + 2 = 28 bytes.
  pad_ = pad;
  const uint32_t bytes = reference_offset() + reference_line_bytes_ + 2 * pad;
  if (!window_.allocate(slots, bytes, pad, image_height_)) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  prime();
  if (!primed_) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

void RstScaleMaskRefBasic::prime() {
  lines_taken_ = 0;
  // Clearing also lifts the window's refusal to move after an earlier input failure.
  window_.clear();
  primed_ = move_window(0);
}

bool RstScaleMaskRefBasic::move_window(int64_t first) {
  const uint32_t offset = reference_offset();
  return window_.move_to(
      first,
      [&](uint8_t* buffer) {
        // Both inputs are read, so they stay in step even when one fails.
        const bool image_ok = image()->read(buffer + pad_ * samples_) == image_line_bytes_;
        const bool reference_ok =
            reference()->read(buffer + offset + pad_) == reference_line_bytes_;
        if (!image_ok || !reference_ok) return false;
        // Padding is done once per fetched line; the window's edge copies duplicate whole buffers
        // and so carry it along.
        pad_line(buffer, image_width_, samples_, pad_);
        pad_line(buffer + offset, image_width_, 1, pad_);
        ++lines_taken_;
        return true;
      },
      [&](uint32_t n) {
        const bool image_ok = image()->skip(n) == n;
        const bool reference_ok = reference()->skip(n) == n;
        lines_taken_ += n;
        return image_ok && reference_ok;
      });
}
