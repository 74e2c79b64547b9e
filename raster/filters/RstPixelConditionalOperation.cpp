/*
 * Replaces the pixels of a destination image by those of a source image wherever a 1-bit mask is
 * set, one line at a time. Creation runs downwards: the public create() tests for overlap, the
 * command brings destination and source to common attributes, the dispatcher chooses a form by bit
 * depth, and make_form() checks, clips and builds the node. While reading, read_lines() puts the
 * destination line into the caller's buffer and the mask and source lines into the node's own, and
 * read() of the chosen form merges them. row_ ties the three inputs together, so read(), skip()
 * and reset() must move it in step with them.
 */
#include "raster/filters/RstPixelConditionalOperation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstBinarize.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstConformAttribute.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// These strings go into the reports word for word, with "<OPBin>" as it stands. The tests look up
// three of them, so they do not follow a renamed class by themselves.
constexpr const char* kCreateText = "RstPixelConditionalOperation::create()";
constexpr const char* kCommandText = "RstPixelConditionalOPCommand<OPBin>::create()";
constexpr const char* kDispatchText = "RstPixelConditionalOP<OPBin>::create()";
constexpr const char* kForm1Text = "RstPixelConditionalOP1<OPBin>::create()";
constexpr const char* kForm8Text = "RstPixelConditionalOP8<OPBin>::create()";

// The size is tested before the elements are indexed. The header checks dereference all three
// inputs, so this has to come first.
bool three_inputs(const std::vector<RstRead*>& inputs) {
  return inputs.size() == 3 && inputs[0] && inputs[1] && inputs[2];
}

// The mask and the source are ended and the destination is the result.
RstRead* destination_only(const std::vector<RstRead*>& inputs, RstCreateGuard& guard) {
  inputs[1]->end();
  inputs[2]->end();
  guard.commit();
  return inputs[0];
}

// The checks and the clipping every form makes, then its node.
template <class Make>
RstRead* make_form(const std::vector<RstRead*>& inputs, int x, int y, uint32_t bits,
                   const char* text, Make make) {
  RstCreateGuard guard(inputs);
  // The order matters: RstHeader dereferences inputs[0], which is reached only after the null test
  // has passed.
  if (!three_inputs(inputs) || !rst_conditional_formats_match(inputs) ||
      RstHeader(*inputs[0]).bits_per_sample != bits) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader destination(*inputs[0]);
  RstRead* mask = inputs[1];
  RstRead* source = inputs[2];
  // mask and source are passed by reference and come back as the clipped readers, while inputs
  // still holds the unclipped ones. The two stages below start from those originals and take the
  // clips on top.
  if (!rst_conditional_clip(mask, source, destination.width, destination.height, x, y)) {
    return nullptr;
  }
  RstScaleStages mask_stage(inputs[1]);
  RstScaleStages source_stage(inputs[2]);
  mask_stage.add(mask);
  source_stage.add(source);
  // A negative offset has already been cut off the mask and source by the clip, so the node starts
  // at 0. At x = -5 the first five columns are gone and the sixth lands on destination column 0.
  RstRead* node = make({inputs[0], mask, source}, static_cast<uint32_t>(std::max(x, 0)),
                       static_cast<uint32_t>(std::max(y, 0)));
  // The clips pass to the node only when there is one; without a node the stages keep them.
  if (node) {
    mask_stage.release();
    source_stage.release();
  }
  return rst_create_end(node, guard);
}

}  // namespace

// The mask and source count only as far as both reach, hence the smaller width and height.
// Widening to 64 bits lets -x hold even for the lowest int. With a common width of 8, x = -7 still
// overlaps by one column and x = -8 does not.
bool rst_conditional_overlaps(RstRead* destination, RstRead* mask, RstRead* source, int x, int y) {
  const RstHeader d(*destination), m(*mask), s(*source);
  const int64_t width = std::min(m.width, s.width), height = std::min(m.height, s.height);
  return (x < 0 || int64_t{x} < d.width) && (y < 0 || int64_t{y} < d.height) &&
         (x >= 0 || -int64_t{x} < width) && (y >= 0 || -int64_t{y} < height);
}

bool rst_conditional_formats_match(const std::vector<RstRead*>& inputs) {
  if (!three_inputs(inputs)) return false;
  const RstHeader d(*inputs[0]), m(*inputs[1]), s(*inputs[2]);
  return m.bits_per_sample == 1 && m.samples_per_pixel == 1 &&
         s.bits_per_sample == d.bits_per_sample && s.samples_per_pixel == d.samples_per_pixel &&
         s.color_type == d.color_type && !d.colormap && !m.colormap && !s.colormap &&
         d.encode_type == RstEncodeType::kRaw && m.encode_type == RstEncodeType::kRaw &&
         s.encode_type == RstEncodeType::kRaw && d.line_fits() && m.line_fits() && s.line_fits();
}

bool rst_conditional_clip(RstRead*& mask, RstRead*& source, uint32_t destination_width,
                          uint32_t destination_height, int x, int y) {
  const RstHeader m(*mask), s(*source);
  // Columns and rows of the mask and source that lie left of or above the destination, which the
  // clip drops.
  const int64_t x0 = std::max<int64_t>(-int64_t{x}, 0), y0 = std::max<int64_t>(-int64_t{y}, 0);
  // The right edge, limited to the destination, minus the left edge. With a common width of 20 in
  // a destination of 37, x = -5 gives min(15, 37) - 0 = 15; with a common width of 12, x = 30
  // gives min(42, 37) - 30 = 7.
  const int64_t width =
      std::min<int64_t>(int64_t{std::min(m.width, s.width)} + x, destination_width) -
      std::max(x, 0);
  const int64_t height =
      std::min<int64_t>(int64_t{std::min(m.height, s.height)} + y, destination_height) -
      std::max(y, 0);
  if (width <= 0 || height <= 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "rst_conditional_clip()");
    return false;
  }
  RstScaleStages mask_stage(mask);
  if (!mask_stage.add(RstClip::create(mask, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                                      static_cast<uint32_t>(width),
                                      static_cast<uint32_t>(height)))) {
    return false;
  }
  RstRead* clipped_source =
      RstClip::create(source, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                      static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  // Neither reference has been assigned yet, so the caller still sees its own readers. The
  // unreleased stage ends the mask clip that was already made.
  if (!clipped_source) return false;
  mask = mask_stage.release();
  source = clipped_source;
  return true;
}

// Mask and source must already have one size and fit inside the destination at (x, y): the read
// loops index the line from these values without testing its end. The line lengths are kept
// because each read is compared with them.
RstPixelConditionalOperation::RstPixelConditionalOperation(const std::vector<RstRead*>& inputs,
                                                           uint32_t x, uint32_t y)
    : x_(x), y_(y), destination_(inputs[0]), mask_(inputs[1]), source_(inputs[2]) {
  for (RstRead* input : inputs) add_link(input);
  const RstHeader d(*destination_), m(*mask_), s(*source_);
  destination_line_bytes_ = static_cast<uint32_t>(d.raw_line_bytes());
  mask_line_bytes_ = static_cast<uint32_t>(m.raw_line_bytes());
  source_line_bytes_ = static_cast<uint32_t>(s.raw_line_bytes());
  mask_width_ = m.width;
  mask_height_ = m.height;
}

void RstPixelConditionalOperation::header(RstHeader& header) { destination_->header(header); }

// Allocates the buffers that read_lines() fills, so it has to succeed before the first read. A
// length of zero still gets one byte.
bool RstPixelConditionalOperation::initiate() {
  mask_line_.reset(new (std::nothrow) uint8_t[std::max(mask_line_bytes_, 1u)]);
  source_line_.reset(new (std::nothrow) uint8_t[std::max(source_line_bytes_, 1u)]);
  if (!mask_line_ || !source_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPixelConditionalOperation::initiate()");
    return false;
  }
  return true;
}

unsigned RstPixelConditionalOperation::skip(unsigned n) {
  if (n == 0) return 0;
  // Everything below goes by the rows the destination really skipped, so a skip that stops early
  // at the end does not push the mask and source too far.
  const unsigned got = destination_->skip(n);
  const uint64_t end = uint64_t{row_} + got;
  const uint64_t mask_end = uint64_t{y_} + mask_height_;
  // The skipped rows are [row_, end) and the mask's rows [y_, mask_end). Without this test, ranges
  // that do not meet would make last - first wrap. With y_ = 2, mask height 3, row_ = 0 and four
  // rows skipped, last is 4 and first is 2, so mask and source skip two lines.
  if (!(y_ >= end || row_ >= mask_end)) {
    // The mask rows passed over (none before y).
    const uint64_t last = std::min(end, mask_end);
    const uint64_t first = std::max<uint64_t>(row_, y_);
    const unsigned lines = static_cast<unsigned>(last - first);
    mask_->skip(lines);
    source_->skip(lines);
  }
  row_ = static_cast<uint32_t>(end);
  return got;
}

void RstPixelConditionalOperation::reset() {
  destination_->reset();
  mask_->reset();
  source_->reset();
  // row_ decides when mask and source lines are due, so it must return to the top together with
  // the inputs.
  row_ = 0;
}

// There are three outcomes: false with ok false is a short read, false with ok true is a row that
// needs no merging, and true means both buffers are filled. row_ is left to the caller to advance.
bool RstPixelConditionalOperation::read_lines(uint8_t* line, bool& ok) {
  ok = destination_->read(line) == destination_line_bytes_;
  if (!ok) return false;
  // Mask and source are not read here, so they stay at their first line until row y_ is reached.
  // The sum is 64-bit so that it cannot wrap.
  if (row_ < y_ || uint64_t{row_} >= uint64_t{y_} + mask_height_) return false;
  ok = mask_->read(mask_line_.get()) == mask_line_bytes_ &&
       source_->read(source_line_.get()) == source_line_bytes_;
  // A width of 13 leaves 5 pixels in the last byte, and 0xFF << 3 cut to a byte is 0xF8, which
  // keeps those 5. A multiple of 8 must be left out, as a shift by 8 would clear the whole byte.
  // Both read() forms work on whole mask bytes and rely on this to stay inside the line.
  if (ok && mask_width_ % 8) {
    // Bits beyond the mask's width select nothing.
    mask_line_[mask_line_bytes_ - 1] &= static_cast<uint8_t>(0xFF << (8 - mask_width_ % 8));
  }
  return ok;
}

// Merges eight pixels per mask byte. Each byte is shifted right by x_ % 8 to meet the destination,
// and the bits pushed out go to the top of the next byte. Unset mask bits leave the destination
// bits alone.
template <>
unsigned RstPixelConditionalOP1<RstPixelOperator::Opaque>::read(void* out) {
  uint8_t* line = static_cast<uint8_t*>(out);
  bool ok = false;
  const bool covered = read_lines(line, ok);
  if (!ok) return 0;
  if (covered) {
    uint8_t* d = line + x_ / 8;
    const unsigned shift = x_ % 8;
    const uint8_t* m = mask_line_.get();
    const uint8_t* s = source_line_.get();
    for (uint32_t i = 0; i < mask_line_bytes_; ++i) {
      const unsigned bits = m[i];
      if (bits == 0) continue;
      const unsigned taken = s[i] & bits;
      d[i] = static_cast<uint8_t>((d[i] & ~(bits >> shift)) | (taken >> shift));
      // The pixels that spill into the next byte lie inside the mask, hence
      // inside the destination line.
      const uint8_t spill = static_cast<uint8_t>(bits << (8 - shift));
      // The spill test also keeps the write inside the line. Six pixels at x = 10 in a 16-pixel
      // line give shift 2 and 0xFC << 6, which is 0 as a byte, so the byte after the line is not
      // touched.
      if (shift != 0 && spill != 0) {
        d[i + 1] =
            static_cast<uint8_t>((d[i + 1] & ~spill) | static_cast<uint8_t>(taken << (8 - shift)));
      }
    }
  }
  // Reached only after a good read; a short one returns 0 above and leaves row_ where it was.
  ++row_;
  return destination_line_bytes_;
}

// Each mask bit governs one pixel of samples_ bytes, so byte i of the mask stands for pixels 8i to
// 8i + 7.
template <>
unsigned RstPixelConditionalOP8<RstPixelOperator::Opaque>::read(void* out) {
  uint8_t* line = static_cast<uint8_t*>(out);
  bool ok = false;
  const bool covered = read_lines(line, ok);
  if (!ok) return 0;
  if (covered) {
    const size_t p = samples_;
    uint8_t* d = line + size_t{x_} * p;
    const uint8_t* s = source_line_.get();
    const uint8_t* m = mask_line_.get();
    for (uint32_t i = 0; i < mask_line_bytes_; ++i) {
      const unsigned bits = m[i];
      const size_t first = size_t{i} * 8;
      if (bits == 0) continue;
      // Spare bits at the end of the mask were cleared by read_lines(), so 0xFF means eight real
      // pixels and they can be copied as one block.
      if (bits == 0xFF) {
        std::memcpy(d + first * p, s + first * p, 8 * p);
        continue;
      }
      for (unsigned j = 0; j < 8; ++j) {
        if (bits & (0x80u >> j)) std::memcpy(d + (first + j) * p, s + (first + j) * p, p);
      }
    }
  }
  ++row_;
  return destination_line_bytes_;
}

template <>
RstRead* RstPixelConditionalOP1<RstPixelOperator::Opaque>::create(
    const std::vector<RstRead*>& inputs, int x, int y) {
  // The node is made in a lambda here because the constructor is protected and make_form() has no
  // access to it.
  return make_form(inputs, x, y, 1, kForm1Text,
                   [](const std::vector<RstRead*>& list, uint32_t px, uint32_t py) -> RstRead* {
                     return new (std::nothrow) RstPixelConditionalOP1(list, px, py);
                   });
}

template <>
RstRead* RstPixelConditionalOP8<RstPixelOperator::Opaque>::create(
    const std::vector<RstRead*>& inputs, int x, int y, unsigned samples) {
  // samples must be the destination's samples per pixel, as the dispatcher passes it, since read()
  // scales its byte offsets by it.
  return make_form(
      inputs, x, y, 8, kForm8Text,
      [samples](const std::vector<RstRead*>& list, uint32_t px, uint32_t py) -> RstRead* {
        return new (std::nothrow) RstPixelConditionalOP8(list, px, py, samples);
      });
}

template <>
RstRead* RstPixelConditionalOP<RstPixelOperator::Opaque>::create(
    const std::vector<RstRead*>& inputs, int x, int y) {
  RstCreateGuard guard(inputs);
  if (!three_inputs(inputs)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kDispatchText);
    return nullptr;
  }
  // Tested here as well as in the public create(), because this function and the command can be
  // called directly.
  if (!rst_conditional_overlaps(inputs[0], inputs[1], inputs[2], x, y)) {
    return destination_only(inputs, guard);
  }
  const RstHeader d(*inputs[0]);
  RstRead* node = nullptr;
  if (d.bits_per_sample == 1) {
    node = RstPixelConditionalOP1<RstPixelOperator::Opaque>::create(inputs, x, y);
  } else if (d.bits_per_sample == 8) {
    node =
        RstPixelConditionalOP8<RstPixelOperator::Opaque>::create(inputs, x, y, d.samples_per_pixel);
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kDispatchText);
    return nullptr;
  }
  return rst_create_end_inner(node, guard);
}

template <>
RstRead* RstPixelConditionalOPCommand<RstPixelOperator::Opaque>::create(
    const std::vector<RstRead*>& inputs, int x, int y, bool unify) {
  RstCreateGuard guard(inputs);
  if (!three_inputs(inputs)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCommandText);
    return nullptr;
  }
  RstScaleStages destination(inputs[0]);
  RstScaleStages source(inputs[2]);
  if (unify) {
    // Conforming works on a copy of the two pointers, so inputs keeps the caller's readers. The
    // mask stays out of it.
    std::vector<RstRead*> pair = {inputs[0], inputs[2]};
    RstBinarize::EDFloyd floyd;
    RstConformAttribute conformer(&floyd);
    if (!conformer.conform_all(pair, 0, 3)) return nullptr;
    destination.add(pair[0]);
    source.add(pair[1]);
    // rst_conditional_formats_match() refuses any colour map, so both readers are expanded before
    // the form is built.
    if (RstHeader(*destination.top()).colormap &&
        (!destination.add(RstApplyColormap::create(destination.top())) ||
         !source.add(RstApplyColormap::create(source.top())))) {
      return nullptr;
    }
  }
  RstRead* node = RstPixelConditionalOP<RstPixelOperator::Opaque>::create(
      {destination.top(), inputs[1], source.top()}, x, y);
  // On failure the stages are not released and the caller's inputs remain the caller's to end.
  if (!node) return nullptr;
  destination.release();
  source.release();
  return rst_create_end(node, guard);
}

RstRead* RstPixelConditionalOperation::create(RstRead* destination, RstRead* mask, RstRead* source,
                                              RstPixelConditionalOperationCommand& command, int x,
                                              int y) {
  RstCreateGuard guard(destination, mask, source);
  if (!destination || !mask || !source) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  const std::vector<RstRead*> inputs = {destination, mask, source};
  // Testing before the command runs means that a destination without overlap comes back as the
  // same reader, with no conversion put on it.
  if (!rst_conditional_overlaps(destination, mask, source, x, y)) {
    return destination_only(inputs, guard);
  }
  return rst_create_end_inner(command.create(inputs, x, y, true), guard);
}
