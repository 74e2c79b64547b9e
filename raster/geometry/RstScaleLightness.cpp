/*
 * Reduces an image by keeping, for each target pixel, the darkest or lightest source pixel of its
 * block, copied whole rather than averaged. RstScaleLightness::create sends 1-bit input to the AND
 * or OR scaler; for 8-bit input it first enlarges where needed, then splits the stream into the
 * image and a grey copy of it. The template node reads both in step, compares grey values and
 * copies the image pixel at the winning place. Between the lines of a group, best_ holds the
 * winning grey values and the output line holds the winning pixels.
 */
#include "raster/geometry/RstScaleLightness.h"

#include <cstring>
#include <new>

#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstDivide.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleFactories.h"

namespace {

constexpr const char* kCreate = "RstScaleLightness8xNR<T>::create()";
constexpr const char* kCreat = "RstScaleLightness8xNR<T>::creat()";

}  // namespace

template <class T>
RstRead* RstScaleLightness8xNR<T>::create(const std::vector<RstRead*>& inputs, uint32_t width,
                                          uint32_t height) {
  RstCreateGuard guard(inputs);
  if (inputs.size() != 2 || !inputs[0] || !inputs[1] || width == 0 || height == 0 ||
      !rst_scale_size_ok(width) || !rst_scale_size_ok(height)) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kCreate);
  }
  const RstHeader image(*inputs[0]);
  const RstHeader light(*inputs[1]);
  // Tested before the forms, because the image passes through unchanged. A pure enlargement ends
  // here: the nearest-neighbour stage already gave the target size, so the lightness input is
  // ended unused.
  if (image.width == width && image.height == height) {
    inputs[1]->end();
    return rst_create_end(inputs[0], guard);
  }
  if (image.width < width || image.height < height) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kCreat);
  }
  // Both inputs must have the same size, since a position in the lightness line is used to index
  // the image line. The image may carry a colour map: its bytes are only copied.
  if (light.width != image.width || light.height != image.height ||
      image.encode_type != RstEncodeType::kRaw || image.bits_per_sample != 8 ||
      image.samples_per_pixel == 0 || light.encode_type != RstEncodeType::kRaw ||
      light.bits_per_sample != 8 || light.samples_per_pixel != 1 || light.colormap ||
      light.color_type != RstColorType::gray() || !rst_scale_rows_fit(inputs[0], image) ||
      !rst_scale_rows_fit(inputs[1], light)) {
    return rst_scale_refuse(RST_STATUS_BAD_LINK, kCreat);
  }
  // Source sizes are multiplied by 4096 in 32 bits, which would wrap from 1,048,576 on.
  if (!rst_scale_size_ok(image.width) || !rst_scale_size_ok(image.height)) {
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kCreate);
  }
  return rst_create_end(
      rst_scale_made(new (std::nothrow) RstScaleLightness8xNR(inputs, width, height)), guard);
}

template <class T>
RstScaleLightness8xNR<T>::RstScaleLightness8xNR(const std::vector<RstRead*>& inputs, uint32_t width,
                                                uint32_t height)
    : target_width_(width), target_height_(height) {
  add_link(inputs[0]);
  add_link(inputs[1]);
  const RstHeader image(*inputs[0]);
  source_width_ = image.width;
  source_height_ = image.height;
  pixel_bytes_ = image.samples_per_pixel;
  image_line_bytes_ = inputs[0]->line_bytes();
  lightness_line_bytes_ = inputs[1]->line_bytes();
  // Source lines per target line in 1/4096ths, truncated: 10 lines to 3 gives 13653.
  step_ = source_height_ * 4096u / target_height_;
}

template <class T>
bool RstScaleLightness8xNR<T>::initiate() {
  image_line_.reset(new (std::nothrow) uint8_t[image_line_bytes_]);
  lightness_line_.reset(new (std::nothrow) uint8_t[lightness_line_bytes_]);
  best_.reset(new (std::nothrow) uint8_t[target_width_]);
  spans_.reset(new (std::nothrow) uint32_t[target_width_ + 1]);
  if (!image_line_ || !lightness_line_ || !best_ || !spans_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleLightness8xNR<T>::RstScaleLightness8xNR()");
    return false;
  }
  // Target pixel i covers source pixels spans_[i] to spans_[i + 1] - 1, its
  // share rounded half up; each span holds at least one pixel.
  const uint32_t step = source_width_ * 4096u / target_width_;
  // One entry more than there are pixels, so the last span has an end. 10 pixels to 4: the step is
  // 10240 and the bounds are 0, 3, 5, 8, 10.
  for (uint32_t i = 0; i <= target_width_; ++i) {
    spans_[i] = static_cast<uint32_t>((2048 + uint64_t{i} * step) >> 12);
  }
  return true;
}

template <class T>
void RstScaleLightness8xNR<T>::header(RstHeader& header) {
  link(0)->header(header);
  header.width = target_width_;
  header.height = target_height_;
}

template <class T>
void RstScaleLightness8xNR<T>::reset() {
  // Both inputs rewind together, or image and lightness lines would no longer match.
  link(0)->reset();
  link(1)->reset();
  position_ = 0;
  lines_delivered_ = 0;
}

template <class T>
bool RstScaleLightness8xNR<T>::read_pair() {
  return link(0)->read(image_line_.get()) == image_line_bytes_ &&
         link(1)->read(lightness_line_.get()) == lightness_line_bytes_;
}

// Merges the current line pair into the output. The first line of a group must pass true, which
// overwrites whatever best_ and the output held from the group before.
template <class T>
void RstScaleLightness8xNR<T>::scan(uint8_t* out, bool first) {
  const T better;
  const uint8_t* light = lightness_line_.get();
  const uint8_t* image = image_line_.get();
  uint8_t* best = best_.get();
  const uint32_t* span = spans_.get();
  const uint32_t n = pixel_bytes_;
  for (uint32_t i = 0; i < target_width_; ++i, out += n) {
    uint32_t p = span[i];
    const uint32_t end = span[i + 1];
    uint32_t chosen = end;  // none
    if (first) {
      best[i] = light[p];
      chosen = p++;
    }
    for (; p < end; ++p) {
      // Strictly better only, so on a tie the pixel met first stays.
      if (better(light[p], best[i])) {
        best[i] = light[p];
        chosen = p;
      }
    }
    if (chosen != end) std::memcpy(out, image + uint64_t{chosen} * n, n);
  }
}

template <class T>
unsigned RstScaleLightness8xNR<T>::read(void* line) {
  if (lines_delivered_ >= target_height_) return 0;
  auto* out = static_cast<uint8_t*>(line);
  if (!read_pair()) return 0;
  scan(out, true);
  const uint32_t end = (position_ + step_ + 2048) >> 12;
  for (uint32_t y = ((position_ + 2048) >> 12) + 1; y < end; ++y) {
    if (!read_pair()) return 0;
    scan(out, false);
  }
  position_ += step_;
  ++lines_delivered_;
  return line_bytes();
}

// The member bodies are in this source file, so other files can link only these two comparisons.
template class RstScaleLightness8xNR<std::less<unsigned char>>;
template class RstScaleLightness8xNR<std::greater<unsigned char>>;

RstRead* RstScaleLightness::create(RstRead* input, int width, uint32_t height, bool darker) {
  static const char* const kText = "RstScaleLightness::create()";
  RstCreateGuard guard(input);
  if (!input || width == 0 || height == 0) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  const RstHeader h(*input);
  if (h.bits_per_sample == 1) {
    if (!h.color_type) return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
    // AND keeps zeros and OR keeps ones. Zero is the dark value in a grey type, so darker means
    // AND there and OR otherwise; lighter is the reverse.
    const bool keep_zeros = h.color_type->is_gray() == darker;
    return rst_create_end_inner(keep_zeros ? RstScaleAND::create(input, width, height)
                                           : RstScaleOR::create(input, width, height),
                                guard);
  }
  if (h.bits_per_sample != 8) return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
  const int64_t n = rst_scale_abs(width);
  if (n > kRstScaleMaxSize) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
  // Nearest neighbour first, to at least the target size in both
  // directions, so the lightness node only reduces.
  const uint32_t tall = h.height > height ? h.height : height;
  RstScaleStages stages(input);
  // A request of -200 x 20 from 100 x 50 goes to -200 x 50 here, mirrored in the same stage, and
  // the node then reduces the height.
  if (h.width < n) {
    if (!stages.add(RstScaleNN::create(input, width, tall))) return nullptr;
  } else {
    // The next stage keeps the source width, which has no sign, so mirroring needs its own stage.
    if (width < 0 && !stages.add(RstMirrorX::create(input))) return nullptr;
    if (!stages.add(RstScaleNN::create(stages.top(), static_cast<int>(h.width), tall))) {
      return nullptr;
    }
  }
  // The tee owns the stages once made; ending it ends them and every reader.
  RstDivide* tee = RstDivideOneBuffer::create(stages.top());
  if (!tee) return nullptr;
  stages.release();
  RstNodeHolder<RstDivide> tee_holder(tee);
  RstRead* image = tee->create_reader();
  if (!image) return nullptr;
  RstRead* lightness = tee->create_reader();
  if (!lightness) return nullptr;
  lightness = RstTransformColorTo::create(lightness, RstColorType::gray());
  if (!lightness) return nullptr;
  // The node refuses a lightness input with a colour map, so the map is resolved last.
  lightness = RstApplyColormap::create(lightness);
  if (!lightness) return nullptr;
  const auto w = static_cast<uint32_t>(n);
  RstRead* node = darker ? RstScaleLightness8xNR<std::less<unsigned char>>::create(
                               {image, lightness}, w, height)
                         : RstScaleLightness8xNR<std::greater<unsigned char>>::create(
                               {image, lightness}, w, height);
  if (!node) return nullptr;
  // Until this point every failed step returns with the holder still in charge of the tee.
  tee_holder.release();
  return rst_create_end(node, guard);
}
