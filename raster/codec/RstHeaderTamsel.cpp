/*
 * Translates between a node header and the record a codec object takes, in both directions. Going
 * out, fill() rebuilds the record, the planar colour planes and the status from the RstHeader
 * fields. Coming in, convert() derives those fields from a given record and then calls fill(), so
 * the stored record is the normalised form and not a copy of the input.
 */
#include "raster/codec/RstHeaderTamsel.h"

#include <algorithm>
#include <new>

#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"

namespace {

constexpr uint32_t kMapEntries = 256;

}  // namespace

RstHeaderTamsel::RstHeaderTamsel() { fill(); }

RstHeaderTamsel::RstHeaderTamsel(const RstHeader& header) : RstHeader(header) { fill(); }

RstHeaderTamsel::RstHeaderTamsel(RstRoot& node) : RstHeader(node) { fill(); }

RstHeaderTamsel::RstHeaderTamsel(const TamselImageHeader& tamsel) { convert(tamsel); }

RstHeaderTamsel::RstHeaderTamsel(const RstHeaderTamsel& other)
    : RstHeader(other), tamsel_(other.tamsel_), planes_(other.planes_), status_(other.status_) {
  // The copied pointer still aims at the source's planes and would dangle once the source is gone,
  // so it is turned to this object's own copy. Null stays null.
  if (tamsel_.colormap) tamsel_.colormap = planes_.data();
}

RstHeaderTamsel& RstHeaderTamsel::operator=(const RstHeaderTamsel& other) {
  RstHeader::operator=(other);
  tamsel_ = other.tamsel_;
  planes_ = other.planes_;
  status_ = other.status_;
  if (tamsel_.colormap) tamsel_.colormap = planes_.data();
  return *this;
}

RstHeaderTamsel::~RstHeaderTamsel() = default;

void RstHeaderTamsel::assign(const RstHeader& header) {
  RstHeader::operator=(header);
  fill();
}

void RstHeaderTamsel::set_color_type(const RstColorType* type) {
  color_type = type;
  tamsel_.format = rst_tamsel_format(rst_tamsel_bits_per_pixel(tamsel_.format),
                                     static_cast<uint32_t>(rst_tamsel_color_code(type)));
}

void RstHeaderTamsel::fill() {
  status_ = 1;
  tamsel_ = TamselImageHeader{};
  tamsel_.width = width;
  tamsel_.height = height;
  tamsel_.channel_order = kTamselChannelOrderNode;
  // Widened before multiplying, as a 32-bit product could wrap and slip under the limit; 16384 * 4
  // = 65536 is just refused.
  uint64_t bits_per_pixel = uint64_t{bits_per_sample} * samples_per_pixel;
  if (bits_per_pixel > 0xFFFF) {
    status_ = RST_STATUS_BAD_LINK;
    bits_per_pixel = 0;
  }
  tamsel_.format = rst_tamsel_format(static_cast<uint32_t>(bits_per_pixel),
                                     static_cast<uint32_t>(rst_tamsel_color_code(color_type)));
  // Clearing first makes the entries past the end of a short map read as zero and drops the planes
  // of an earlier header after assign().
  planes_.fill(0);
  if (!colormap) return;
  const RstColormap& map = *colormap;
  if (map.bits() != 8 || map.channels() != 3 || map.entries() > kMapEntries || !map.data()) {
    // The planar store holds 256 entries of three 8-bit channels only.
    status_ = RST_STATUS_BAD_LINK;
    return;
  }
  const uint8_t* entry = map.data();
  for (uint32_t i = 0; i < map.entries(); ++i, entry += 3) {
    planes_[i] = entry[0];
    planes_[kMapEntries + i] = entry[1];
    planes_[2 * kMapEntries + i] = entry[2];
  }
  tamsel_.colormap = planes_.data();
}

void RstHeaderTamsel::convert(const TamselImageHeader& t) {
  color_type = rst_tamsel_color_type(rst_tamsel_color_code(t.format));
  if (t.colormap) {
    samples_per_pixel = 1;
  } else if (rst_tamsel_four_byte_order(t.channel_order)) {
    samples_per_pixel = 4;
  } else {
    // A negative channel count becomes 0, which is refused below, instead of a huge unsigned
    // number.
    samples_per_pixel = static_cast<uint32_t>(std::max(color_type->channels(), 0));
  }
  const uint32_t bits_per_pixel = rst_tamsel_bits_per_pixel(t.format);
  // The test for 0 samples comes first and so guards the remainder. 24 bits over 3 samples give 8;
  // 16 bits over 3 do not divide.
  bool held =
      samples_per_pixel != 0 && bits_per_pixel != 0 && bits_per_pixel % samples_per_pixel == 0;
  bits_per_sample = held ? bits_per_pixel / samples_per_pixel : 0;
  width = t.width;
  height = t.height;
  sample_format = RstSampleFormat::kUnsigned;
  encode_type = RstEncodeType::kRaw;
  colormap = CountedPointer<RstColormap>();
  int32_t map_status = 1;
  if (t.colormap) {
    CountedPointer<RstColormap> map = make_counted<RstColormap>(8u, 3u, kMapEntries);
    if (map && map->data()) {
      uint8_t* entry = map->data();
      for (uint32_t i = 0; i < kMapEntries; ++i, entry += 3) {
        entry[0] = t.colormap[i];
        entry[1] = t.colormap[kMapEntries + i];
        entry[2] = t.colormap[2 * kMapEntries + i];
      }
      colormap = map;
    } else {
      map_status = RST_STATUS_NO_MEMORY;
    }
  }
  if (held && !line_fits()) held = false;
  // Must follow the colour map, which it reads, and precede the status lines, because it resets
  // status_. An allocation failure overrides a refused layout.
  fill();
  if (!held) status_ = RST_STATUS_BAD_LINK;
  if (map_status <= 0) status_ = map_status;
}
