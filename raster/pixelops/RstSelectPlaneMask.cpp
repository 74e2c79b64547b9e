/*
 * Overlays the selected pixels of one image on another while lines are read. Creation narrows in
 * steps: the mask's depth picks a branch, the samples per pixel pick a leaf, and inputs_fit runs
 * at each step until the leaf also checks the line sizes its kernel relies on. Only a leaf
 * constructs an object; the outer creates pass its result on. initiate must have allocated the two
 * line buffers before read, which takes one line from each input and then copies pixels over the
 * base line. The three inputs have to stay on the same row, so skip and reset move them together.
 */
#include "raster/pixelops/RstSelectPlaneMask.h"

#include <bit>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"

namespace {

// What a create asks of its three inputs. Zero fields are not tested.
struct Wanted {
  uint32_t mask_bits;  // the mask's depth
  uint32_t samples;    // the images' samples per pixel; also checks line sizes
};

// The checks every create repeats: -2 with `null_text` unless three non-null
// inputs, -3 with `text` unless the formats fit together as `wanted` asks.
bool inputs_fit(const std::vector<RstRead*>& inputs, Wanted wanted, const char* null_text,
                const char* text) {
  // Has to come first: the headers below are read through these three pointers.
  if (inputs.size() != 3 || !inputs[0] || !inputs[1] || !inputs[2]) {
    rst_report(RST_STATUS_BAD_ARGUMENT, null_text);
    return false;
  }
  const RstHeader mask(*inputs[0]);
  const RstHeader base(*inputs[1]);
  const RstHeader other(*inputs[2]);
  // Selected bytes are copied without conversion, so sample layout, colour type and colour map
  // must agree for them to mean the same under the base image's header.
  bool ok = mask.width == base.width && mask.width == other.width && mask.height == base.height &&
            mask.height == other.height && mask.samples_per_pixel == 1 &&
            base.bits_per_sample == 8 && other.bits_per_sample == 8 &&
            base.samples_per_pixel == other.samples_per_pixel &&
            base.color_type == other.color_type && mask.encode_type == RstEncodeType::kRaw &&
            base.encode_type == RstEncodeType::kRaw && other.encode_type == RstEncodeType::kRaw &&
            rst_same_colormap(base, other, true) && base.line_fits() && mask.line_fits();
  if (ok && wanted.mask_bits != 0) ok = mask.bits_per_sample == wanted.mask_bits;
  // Only the leaves ask for this, with their P; the dispatching creates pass 0.
  if (ok && wanted.samples != 0) {
    // The kernels index the lines from the header: every input must deliver
    // lines of exactly (images) or at least (mask) that size.
    const uint64_t bytes = uint64_t{base.width} * wanted.samples;
    // For example, width 10 with 3 samples requires exactly 30 bytes from both images.
    ok = base.samples_per_pixel == wanted.samples && inputs[1]->line_bytes() == bytes &&
         inputs[2]->line_bytes() == bytes && inputs[0]->line_bytes() >= mask.raw_line_bytes();
  }
  if (!ok) rst_report(RST_STATUS_BAD_LINK, text);
  return ok;
}

// The leaf of a mask depth for `samples` per pixel, or -50 with `text`.
template <template <uint32_t> class Leaf>
RstRead* leaf_for(const std::vector<RstRead*>& inputs, const char* text) {
  // Relies on inputs_fit having passed: inputs[1] is dereferenced, and the other image is known to
  // have the same sample count.
  switch (RstHeader(*inputs[1]).samples_per_pixel) {
    case 1:
      return Leaf<1>::create(inputs);
    case 3:
      return Leaf<3>::create(inputs);
    case 4:
      return Leaf<4>::create(inputs);
    default:
      rst_report(RST_STATUS_NOT_SUPPORTED, text);
      return nullptr;
  }
}

template <uint32_t P>
void copy_pixel(uint8_t* to, const uint8_t* from, uint32_t i) {
  // `i` counts pixels, and widening it to size_t first keeps the byte offset from wrapping at 32
  // bits.
  std::memcpy(to + size_t{i} * P, from + size_t{i} * P, P);
}

// The pixels 8k .. 8k + 7 whose bits are set in `bits` (most significant
// first).
template <uint32_t P>
void copy_bits(uint8_t* to, const uint8_t* from, uint32_t first, unsigned bits) {
  // Each turn takes the highest set bit: 0xA0 copies pixel first + 0, leaves 0x20, then copies
  // first + 2. `bits` must not exceed 0xFF, since a higher bit would never be cleared and the loop
  // would not end.
  while (bits != 0) {
    const int j = std::countl_zero(static_cast<uint8_t>(bits));
    copy_pixel<P>(to, from, first + static_cast<uint32_t>(j));
    bits &= ~(0x80u >> j);
  }
}

// The number in the text is the pixel size in bits, 8 * P; the last branch serves P = 4.
template <uint32_t P>
constexpr const char* kMask8Text = P == 1 ? "RstSelectPlane8Mask8::create()"
                                          : (P == 3 ? "RstSelectPlane24Mask8::create()"
                                                    : "RstSelectPlane32Mask8::create()");
template <uint32_t P>
constexpr const char* kMask1Text = P == 1 ? "RstSelectPlane8Mask1::create()"
                                          : (P == 3 ? "RstSelectPlane24Mask1::create()"
                                                    : "RstSelectPlane32Mask1::create()");

}  // namespace

RstRead* RstSelectPlaneMask::create(const std::vector<RstRead*>& inputs) {
  constexpr const char* kText = "RstSelectPlaneMask::create()";
  RstCreateGuard guard(inputs);
  // No depth is demanded here, so a mask of, say, 4 bits gets as far as the default below and is
  // reported as unsupported, not as a bad link.
  if (!inputs_fit(inputs, {0, 0}, "RstSelectPlaneMask()", kText)) return nullptr;
  switch (RstHeader(*inputs[0]).bits_per_sample) {
    case 1:
      return rst_create_end_inner(RstSelectPlaneMask1::create(inputs), guard);
    case 8:
      return rst_create_end_inner(RstSelectPlaneMask8::create(inputs), guard);
    default:
      rst_report(RST_STATUS_NOT_SUPPORTED, kText);
      return nullptr;
  }
}

RstRead* RstSelectPlaneMask8::create(const std::vector<RstRead*>& inputs) {
  constexpr const char* kText = "RstSelectPlaneMask8::create()";
  RstCreateGuard guard(inputs);
  // The depth is tested again because this create can also be called directly. The sample count is
  // left to leaf_for, which reports an unsupported one with its own status.
  if (!inputs_fit(inputs, {8, 0}, "RstSelectPlaneMask8()", kText)) return nullptr;
  return rst_create_end_inner(leaf_for<RstSelectPlaneNMask8>(inputs, kText), guard);
}

RstRead* RstSelectPlaneMask1::create(const std::vector<RstRead*>& inputs) {
  constexpr const char* kText = "RstSelectPlaneMask1::create()";
  RstCreateGuard guard(inputs);
  if (!inputs_fit(inputs, {1, 0}, "RstSelectPlaneMask1()", kText)) return nullptr;
  return rst_create_end_inner(leaf_for<RstSelectPlaneNMask1>(inputs, kText), guard);
}

// Expects inputs that passed a leaf's checks: the pointers are dereferenced, and one line size
// stands for both images.
RstSelectPlaneMask::RstSelectPlaneMask(const std::vector<RstRead*>& inputs)
    : line_bytes_(inputs[2]->line_bytes()),
      width_(RstHeader(*inputs[0]).width),
      mask_line_bytes_(inputs[0]->line_bytes()) {
  // The order fixes the link numbers used below: 0 mask, 1 base, 2 other.
  add_link(inputs[0]);
  add_link(inputs[1]);
  add_link(inputs[2]);
}

void RstSelectPlaneMask::header(RstHeader& header) { link(1)->header(header); }

bool RstSelectPlaneMask::initiate() {
  // The nothrow form turns a failed allocation into a null pointer, which is tested once for both
  // buffers.
  mask_line_.reset(new (std::nothrow) uint8_t[std::max(mask_line_bytes_, 1u)]());
  other_line_.reset(new (std::nothrow) uint8_t[std::max(line_bytes_, 1u)]());
  if (!mask_line_ || !other_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstSelectPlaneMask::initiate()");
    return false;
  }
  return true;
}

unsigned RstSelectPlaneMask::skip(unsigned n) {
  if (n == 0) return 0;
  // The mask's result decides how far the images move: if 10 lines are asked for and the mask
  // skips 7, both images are told to skip 7, so the rows still match.
  const unsigned k = link(0)->skip(n);
  link(1)->skip(k);
  return link(2)->skip(k);
}

// Rewinding only some of the inputs would pair mask and image lines of different rows.
void RstSelectPlaneMask::reset() {
  link(0)->reset();
  link(1)->reset();
  link(2)->reset();
}

bool RstSelectPlaneMask::read_inputs(uint8_t* line) {
  // Evaluation stops at the first short read, so after false the inputs may stand on different
  // rows and `line` may already hold base pixels.
  return link(0)->read(mask_line_.get()) == mask_line_bytes_ &&
         link(1)->read(line) == line_bytes_ && link(2)->read(other_line_.get()) == line_bytes_;
}

template <uint32_t P>
RstRead* RstSelectPlaneNMask8<P>::create(const std::vector<RstRead*>& inputs) {
  RstCreateGuard guard(inputs);
  // Asking for P samples turns on the line size check, without which read could run past a line.
  if (!inputs_fit(inputs, {8, P}, kMask8Text<P>, kMask8Text<P>)) return nullptr;
  return rst_create_end(new (std::nothrow) RstSelectPlaneNMask8<P>(inputs), guard);
}

template <uint32_t P>
unsigned RstSelectPlaneNMask8<P>::read(void* line) {
  uint8_t* d = static_cast<uint8_t*>(line);
  if (!this->read_inputs(d)) return 0;
  const uint8_t* m = this->mask_line_.get();
  const uint8_t* o = this->other_line_.get();
  const uint32_t w = this->width_;
  uint32_t i = 0;
  // Four mask samples at a time: a run of zeros is passed over at once.
  for (; i + 4 <= w; i += 4) {
    uint32_t four;
    // memcpy needs no alignment of the mask position, and the test for zero gives the same answer
    // in either byte order.
    std::memcpy(&four, m + i, 4);
    if (four == 0) continue;
    for (uint32_t k = i; k < i + 4; ++k) {
      if (m[k]) copy_pixel<P>(d, o, k);
    }
  }
  // The last one to three samples when the width is not a multiple of 4: at width 10, samples 8
  // and 9.
  for (; i < w; ++i) {
    if (m[i]) copy_pixel<P>(d, o, i);
  }
  return this->line_bytes_;
}

template <uint32_t P>
RstRead* RstSelectPlaneNMask1<P>::create(const std::vector<RstRead*>& inputs) {
  RstCreateGuard guard(inputs);
  if (!inputs_fit(inputs, {1, P}, kMask1Text<P>, kMask1Text<P>)) return nullptr;
  return rst_create_end(new (std::nothrow) RstSelectPlaneNMask1<P>(inputs), guard);
}

template <uint32_t P>
unsigned RstSelectPlaneNMask1<P>::read(void* line) {
  uint8_t* d = static_cast<uint8_t*>(line);
  if (!this->read_inputs(d)) return 0;
  const uint8_t* m = this->mask_line_.get();
  const uint8_t* o = this->other_line_.get();
  // Mask bytes whose eight bits all lie in the line: width 20 gives 2, with 4 tail pixels left.
  const uint32_t full = this->width_ / 8;
  for (uint32_t k = 0; k < full; ++k) {
    const unsigned b = m[k];
    if (b == 0) continue;
    // Eight selected pixels in a row are copied as one block of 8 * P bytes.
    if (b == 0xFF) {
      std::memcpy(d + size_t{k} * 8 * P, o + size_t{k} * 8 * P, 8 * P);
    } else {
      copy_bits<P>(d, o, k * 8, b);
    }
  }
  // The mask keeps only bits that belong to the line: with 4 tail pixels, 0xFF00 >> 4 cut to a
  // byte is 0xF0, so padding bits cannot select pixels past the end. With no tail, m[full] would
  // lie beyond the mask's pixels and is not read.
  if (this->tail_pixels_ != 0) {
    copy_bits<P>(d, o, full * 8, m[full] & (0xFF00u >> this->tail_pixels_) & 0xFF);
  }
  return this->line_bytes_;
}

// The template members are defined in this file and the header declares these instances extern, so
// another pixel size needs a line in both places, a case in leaf_for and its own error texts.
template class RstSelectPlaneNMask8<1>;
template class RstSelectPlaneNMask8<3>;
template class RstSelectPlaneNMask8<4>;
template class RstSelectPlaneNMask1<1>;
template class RstSelectPlaneNMask1<3>;
template class RstSelectPlaneNMask1<4>;
