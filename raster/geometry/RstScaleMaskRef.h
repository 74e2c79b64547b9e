// Reference-guided scaling of 8-bit images of 1, 3 or 4 samples: the
// interpolation draws only on pixels that an 8-bit reference of the image's
// size marks as usable. Where a tap's reference marks it unusable, the tap
// takes the value of a usable tap nearby before the kernel is applied, so
// colours do not bleed across the reference's edges. Two kernels:
// RstScaleMaskRefCC (cubic convolution, usable = reference 0) and
// RstScaleMaskRefLI (bilinear, usable = reference 255). RstScaleMaskRef
// brings a layer image to the size of its 1-bit or 8-bit mask.
#pragma once

#include <cstdint>
#include <new>

#include "raster/core/RstCompose.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleLineWindow.h"

class RstScaleMaskRef {
 public:
  // Scales `image` to the size of `mask` under the mask's guidance. Null
  // image or mask, or a method other than 0 or 1: -2
  // "RstScaleMaskRef::create()". -3 with the same text unless the mask is
  // at least as wide and as high as the image, the image is 8 bits of 1, 3
  // or 4 samples, raw and without a colour map, and the mask 1 or 8 bits of
  // 1 sample, raw and without a colour map. A 1-bit mask is widened to
  // 0/255 first. Method 1: the cubic member over the mask reduced to the
  // image's size by nearest neighbour. Method 0: the bilinear member over
  // the mask reduced to the image's size by the bilinear member guided by
  // the mask itself (through a tee of eight lines), so that a reduced
  // reference pixel is 255 wherever any of its taps is. A failed tee gives
  // null without a report of its own. A failed create leaves image and mask
  // with the caller.
  static RstRead* create(RstRead* image, RstRead* mask, int method);
};

template <class Kernel, uint32_t N>
class RstScaleMaskRefMember;

// The two-input node both kernels build on: input 0 the image, input 1 the
// reference, read in step, line for line, through a window of source lines
// that holds an image line and its reference line in each buffer.
class RstScaleMaskRefBasic : public RstCompose {
 public:
  // The image's header with the target width and height.
  void header(RstHeader& header) override;
  // samples x target width.
  unsigned line_bytes() override { return output_line_bytes_; }
  // Resets both inputs, zeroes both line counters and primes the window
  // again.
  void reset() override;

 protected:
  RstScaleMaskRefBasic(RstRead* image, RstRead* reference, uint32_t width, uint32_t height);
  ~RstScaleMaskRefBasic() override = default;

  RstRead* image() const { return link(0); }
  RstRead* reference() const { return link(1); }

  // Allocates a window of `slots` buffers, each an image line with `pad`
  // copied edge pixels on each side followed by its reference line padded
  // likewise, and primes it; false (-1 `text`, or -3 `text` for a short
  // first line) when it cannot.
  bool make_window(uint32_t slots, uint32_t pad, const char* text);
  // Moves the window so that its top line is index `first` (source line v
  // is index v + pad); false when an input line is short or missing.
  bool move_window(int64_t first);
  // Offset of the padded reference line in a window buffer.
  uint32_t reference_offset() const { return image_line_bytes_ + 2 * pad_ * samples_; }
  // The source position of the next output line, 12 fraction bits, in 64
  // bits (past the last line it may pass 2^31).
  int64_t next_position() const { return position_ + int64_t{lines_made_} * step_; }

  // Checks shared by the six members, in this order: a null input or a
  // zero size: -2 `text`; the image's own size: the reference is ended and
  // the image returned; an image that is not raw 8 bits of `samples`
  // without a colour map, a reference that is not raw 8 bits of 1 sample
  // without a colour map, or a reference of another size: -3 `text`; sizes
  // of 524,288 or more: -2 `text`; then make() gives the node, with the
  // image as input 0 and the reference as input 1.
  template <class Make>
  static RstRead* make_member(RstRead* image, RstRead* reference, uint32_t width, uint32_t height,
                              uint32_t samples, const char* text, Make make);

  // The kernel-level create: null image or reference, or a zero size: -2
  // `text`; an image other than raw 8 bits of 1, 3 or 4 samples, a
  // reference other than raw 8 bits of 1 sample (either with a colour map)
  // or a reference of another size: -3 `text`; then the member's create for
  // the number of samples (RstScaleMaskRefMember of Kernel).
  template <class Kernel>
  static RstRead* dispatch(RstRead* image, RstRead* reference, uint32_t width, uint32_t height,
                           const char* text);

  uint32_t lines_taken_ = 0;  // source lines in the window so far
  uint32_t lines_made_ = 0;
  uint32_t step_ = 0;      // source lines per output line, 12 fraction bits
  uint32_t position_ = 0;  // source position of output line 0
  uint32_t image_width_;
  uint32_t image_height_;
  uint32_t reference_width_;
  uint32_t reference_height_;
  uint32_t target_width_;
  uint32_t target_height_;
  uint32_t image_line_bytes_;
  uint32_t reference_line_bytes_;
  uint32_t output_line_bytes_;
  uint32_t samples_;
  uint32_t pad_ = 0;
  RstScaleLineWindow window_;
  bool primed_ = false;

 private:
  // Fills the window from source line 0 (after a reset).
  void prime();
};

// True when `h` is raw 8-bit lines of `samples` samples without a colour map
// and the node's lines hold them.
bool rst_mask_ref_form(RstRead* node, const RstHeader& h, uint32_t samples);

template <class Make>
RstRead* RstScaleMaskRefBasic::make_member(RstRead* image, RstRead* reference, uint32_t width,
                                           uint32_t height, uint32_t samples, const char* text,
                                           Make make) {
  RstCreateGuard guard(image, reference);
  if (!image || !reference || width == 0 || height == 0) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
  }
  const RstHeader ih(*image);
  const RstHeader rh(*reference);
  if (ih.width == width && ih.height == height) {
    reference->end();
    return rst_create_end(image, guard);
  }
  if (!rst_mask_ref_form(image, ih, samples) || !rst_mask_ref_form(reference, rh, 1) ||
      rh.width != ih.width || rh.height != ih.height) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
  }
  if (!rst_scale_size_ok(ih.width) || !rst_scale_size_ok(ih.height) || !rst_scale_size_ok(width) ||
      !rst_scale_size_ok(height)) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
  }
  return rst_create_end_inner(rst_scale_made(make()), guard);
}

template <class Kernel>
RstRead* RstScaleMaskRefBasic::dispatch(RstRead* image, RstRead* reference, uint32_t width,
                                        uint32_t height, const char* text) {
  RstCreateGuard guard(image, reference);
  if (!image || !reference || width == 0 || height == 0) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
  }
  const RstHeader ih(*image);
  const RstHeader rh(*reference);
  if (!rst_mask_ref_form(image, ih, ih.samples_per_pixel) || !rst_mask_ref_form(reference, rh, 1) ||
      rh.width != ih.width || rh.height != ih.height) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
  }
  switch (ih.samples_per_pixel) {
    case 1:
      return rst_create_end_inner(
          RstScaleMaskRefMember<Kernel, 1>::create(image, reference, width, height), guard);
    case 3:
      return rst_create_end_inner(
          RstScaleMaskRefMember<Kernel, 3>::create(image, reference, width, height), guard);
    case 4:
      return rst_create_end_inner(
          RstScaleMaskRefMember<Kernel, 4>::create(image, reference, width, height), guard);
    default:
      return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
  }
}

// The member of a kernel for images of N samples (1, 3 or 4): its create
// takes the arguments of the kernel's create and reports under its own name
// (Kernel::member_text(N), "RstScaleMaskRefCC8::create()" ...): null input
// or zero size: -2; the image's own size: the reference is ended and the
// image returned; then the checks of RstScaleMaskRefBasic::make_member.
template <class Kernel, uint32_t N>
class RstScaleMaskRefMember : public Kernel {
 public:
  static RstRead* create(RstRead* image, RstRead* reference, uint32_t width, uint32_t height) {
    return RstScaleMaskRefMember::make_member(
        image, reference, width, height, N, Kernel::member_text(N),
        [&] { return new (std::nothrow) RstScaleMaskRefMember(image, reference, width, height); });
  }
  unsigned read(void* line) override { return this->template scale<N>(line); }

 protected:
  using Kernel::Kernel;
  ~RstScaleMaskRefMember() override = default;
};
