/*
 * Runs one owned transformer over each line of the input. Creation takes over the transformer and
 * refuses coded lines; initiation then fixes the bits per pixel, the output line size and the
 * input buffer, all of which read() relies on, so it must succeed before the first read. Each read
 * pulls a line into the private buffer and transforms it into the caller's. Longer transformer
 * lists become chains, with one stage per transformer.
 */
#include "raster/color/RstTransformColor.h"

#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"

RstRead* RstTransformColor::create(RstRead* input, ColorTransformer* transformer,
                                   const RstColorType* color_type) {
  // Ownership is taken before any check, so every early return deletes the transformer.
  std::unique_ptr<ColorTransformer> owned(transformer);
  RstCreateGuard guard(input);
  if (!input || !owned) {
    owned.reset();
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstTransformColor::create()");
    return nullptr;
  }
  if (RstHeader(*input).encode_type != RstEncodeType::kRaw) {
    owned.reset();
    rst_report(RST_STATUS_BAD_LINK, "RstTransformColor::create()");
    return nullptr;
  }
  RstTransformColor* stage = new (std::nothrow) RstTransformColor(input, owned.get(), color_type);
  // If the allocation failed, the constructor never ran and owned still has to free the
  // transformer; otherwise the stage holds it, and a second owner would delete it twice.
  if (stage) owned.release();
  return rst_create_end(static_cast<RstRead*>(stage), guard);
}

RstRead* RstTransformColor::create_previous(RstRead* input, const ColorTransformerList& list) {
  // The stages made so far are ended when a later one fails, so that the
  // input goes back to the caller with nothing hanging on it.
  RstNodeHolder<RstRead> made;
  RstRead* current = input;
  // Written as i + 1 < size because size() - 1 would wrap for an empty list. Lists of zero or one
  // entry skip the loop and return the input.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    RstCreateGuard guard(current);
    const ColorTransformer* entry = list[i];
    if (!entry || !entry->valid()) {
      rst_report(RST_STATUS_NO_MEMORY, "RstTransformColor::create_previous()");
      return nullptr;
    }
    std::unique_ptr<ColorTransformer> copy = entry->clone();
    if (!copy || !copy->valid()) {
      copy.reset();
      rst_report(RST_STATUS_NO_MEMORY, "RstTransformColor::create_previous()");
      return nullptr;
    }
    RstTransformColor* stage = new (std::nothrow) RstTransformColor(current, copy.get(), nullptr);
    if (!stage) return nullptr;
    copy.release();
    if (!rst_create_end(static_cast<RstRead*>(stage), guard)) return nullptr;
    // The older stage is now the input of the new one, so the holder lets go of it and keeps only
    // the end of the chain.
    made.release();
    made.reset(stage);
    current = stage;
  }
  made.release();
  return current;
}

RstTransformColor::RstTransformColor(RstRead* input, ColorTransformer* transformer,
                                     const RstColorType* color_type)
    : RstProcess(input), transformer_(transformer), color_type_(color_type) {
  if (!color_type_) color_type_ = RstHeader(*input).color_type;
}

bool RstTransformColor::initiate() {
  // Checked here as well as in create() because make_stage and create_from_list build stages
  // without testing the encode type.
  if (RstHeader(*link()).encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, "RstTransformColor::initiate()");
    return false;
  }
  // A line_ that is already set means initiation has run before, and a second run is refused. The
  // range checks keep the divisor below from being zero and let both sizes fit the 32-bit fields.
  if (!transformer_ || !transformer_->valid() || line_ || transformer_->in_bits_per_pixel() <= 0 ||
      transformer_->out_bits_per_pixel() <= 0 || transformer_->in_bits_per_pixel() > 0xFFFF ||
      transformer_->out_bits_per_pixel() > 0xFFFF) {
    rst_report(RST_STATUS_NO_MEMORY, "RstTransformColor::initiate()");
    return false;
  }
  in_bits_per_pixel_ = static_cast<std::uint32_t>(transformer_->in_bits_per_pixel());
  out_bits_per_pixel_ = static_cast<std::uint32_t>(transformer_->out_bits_per_pixel());
  in_line_bytes_ = link()->line_bytes();
  // Pixels round down and output bytes round up. For 10 input bytes, 24 bits in and 1 bit out,
  // that is 80 / 24 = 3 pixels and (3 + 7) / 8 = 1 byte.
  const std::uint64_t pixels = std::uint64_t{in_line_bytes_} * 8 / in_bits_per_pixel_;
  const std::uint64_t out_bytes = (pixels * out_bits_per_pixel_ + 7) / 8;
  if (out_bytes > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, "RstTransformColor::initiate()");
    return false;
  }
  out_bytes_ = static_cast<unsigned>(out_bytes);
  line_.reset(new (std::nothrow) std::uint8_t[in_line_bytes_ == 0 ? 1 : in_line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstTransformColor::initiate()");
    return false;
  }
  return true;
}

unsigned RstTransformColor::read(void* line) {
  unsigned n = link()->read(line_.get());
  if (n == 0) return 0;
  // Holds the pixel count to the one out_bytes_ was computed from, so the output never exceeds
  // what line_bytes() promised the caller.
  if (n > in_line_bytes_) n = in_line_bytes_;
  const std::uint32_t pixels =
      static_cast<std::uint32_t>(std::uint64_t{n} * 8 / in_bits_per_pixel_);
  const std::uint64_t out_bits = std::uint64_t{pixels} * out_bits_per_pixel_;
  // Packed kernels write only the bits they produce: clear the last byte so
  // that the pad bits of a partly filled byte come out 0, not the caller's.
  if (out_bits % 8 != 0) static_cast<std::uint8_t*>(line)[out_bits / 8] = 0;
  transformer_->transform(line_.get(), line, pixels);
  return static_cast<unsigned>((out_bits + 7) / 8);
}

void RstTransformColor::header(RstHeader& header) {
  link()->header(header);
  // Asks the transformer directly, so the answer does not depend on initiation. A stage made from
  // an empty list has none and shows the input's sample layout.
  if (transformer_) {
    header.bits_per_sample = static_cast<std::uint32_t>(transformer_->bits_per_sample());
    header.samples_per_pixel = static_cast<std::uint32_t>(transformer_->channels());
    header.sample_format = transformer_->sample_format();
  }
  header.color_type = color_type_;
}
