/*
 * Fills one line with the colour in initiate and copies that line out on each read. create
 * validates the header and the colour before a node is allocated. read and skip both advance
 * lines_, which never passes the height, and reset just sets it back, so the line is not refilled.
 */
#include "raster/color/RstGenerateConstantColorRasterRaw.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"

namespace {

// The first sample of the colour, as a colour-map index.
std::uint32_t first_value(const RstHeader& h, const void* colour) {
  // The caller's bytes may not be aligned for a 16-bit word, so they are copied.
  if (h.bits_per_sample == 16) {
    std::uint16_t w;
    std::memcpy(&w, colour, 2);
    return w;
  }
  return *static_cast<const std::uint8_t*>(colour);
}

}  // namespace

RstRead* RstGenerateConstantColorRasterRaw::create(const RstHeader& header, const void* colour) {
  // The tests run left to right: the null check protects those that read the colour, and the map
  // lookup comes after the depth is accepted.
  if (!colour || header.sample_format != RstSampleFormat::kUnsigned ||
      header.encode_type != RstEncodeType::kRaw || !header.color_type ||
      !ConstantColorLine::accepts(header.bits_per_sample, header.samples_per_pixel, colour) ||
      header.raw_line_bytes() > RstHeader::kMaxLineBytes ||
      header.raw_line_bytes() > ConstantColorLine::kMaxLineBytes ||
      (header.colormap && first_value(header, colour) >= header.colormap->entries())) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstGenerateConstantColorRasterRaw::create()");
    return nullptr;
  }
  RstNodeHolder<RstRead> holder(new (std::nothrow)
                                    RstGenerateConstantColorRasterRaw(header, colour));
  return rst_create_end(holder);
}

bool RstGenerateConstantColorRasterRaw::initiate() {
  const bool made =
      line_.assign(header_.width, header_.bits_per_sample, header_.samples_per_pixel, colour_);
  // The pointer belongs to the caller and may dangle after create, so it is dropped once the line
  // is filled.
  colour_ = nullptr;
  if (!made) {
    rst_report(RST_STATUS_NO_MEMORY, "RstGenerateConstantColorRasterRaw::initiate()");
    return false;
  }
  return true;
}

unsigned RstGenerateConstantColorRasterRaw::read(void* line) {
  if (lines_ >= header_.height) return 0;
  if (line_.size() != 0) std::memcpy(line, line_.data(), line_.size());
  ++lines_;
  return line_.size();
}

unsigned RstGenerateConstantColorRasterRaw::skip(unsigned n) {
  // Cannot wrap below 0, because lines_ stays at or under the height.
  const std::uint32_t left = header_.height - lines_;
  if (n > left) n = left;
  lines_ += n;
  return n;
}
