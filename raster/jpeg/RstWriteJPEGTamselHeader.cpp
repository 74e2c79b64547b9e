/*
 * Fills the record the JPEG encoder receives from the converted image header and the writer's own
 * copy of the option. The constructor runs init, which drops the old record before anything can
 * fail. The new record is built in a local and shared only when complete, so a failed run leaves
 * data() null.
 */
#include "raster/jpeg/RstWriteJPEGTamselHeader.h"

#include <cstdint>

#include "raster/codec/RstJPEGTables.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr const char* kInitText = "RstWriteJPEGTamselHeader::init()";

// Table `id` of the set widened to the record's values, or null when the
// slot holds no table.
const int32_t* quant_values(const RstJPEGQTableArray& tables, size_t id, int32_t (&out)[64]) {
  // Null covers an id beyond the set as well as an empty slot. A set with only table 0 thus passes
  // null for the chrominance.
  if (id >= tables.size() || !tables[id] || tables[id]->values == nullptr) return nullptr;
  for (int k = 0; k < 64; ++k) out[k] = static_cast<int32_t>(tables[id]->values[k]);
  return out;
}

}  // namespace

RstWriteJPEGTamselHeader::RstWriteJPEGTamselHeader(const RstHeader& header,
                                                   const RstWriteJPEGOption& option)
    : RstWriteTamselHeaderBase(header), option_(option) {
  init();
}

RstWriteJPEGTamselHeader::~RstWriteJPEGTamselHeader() = default;

void RstWriteJPEGTamselHeader::init() {
  record_ = CountedPointer<JPEGEncoderHeader>();
  if (tamsel_header_.status() <= 0) {
    rst_report(tamsel_header_.status(), kInitText);
    return;
  }
  CountedPointer<JPEGEncoderHeader> record = make_counted<JPEGEncoderHeader>();
  if (!record) {
    rst_report(RST_STATUS_NO_MEMORY, kInitText);
    return;
  }
  const TamselImageHeader& image = tamsel_header_.tamsel();
  JPEGEncoderHeader& r = *record;
  r.width = image.width;
  r.height = image.height;
  r.format = image.format;
  r.channel_order = image.channel_order;
  r.x_resolution = static_cast<uint32_t>(option_.x_resolution);
  r.y_resolution = static_cast<uint32_t>(option_.y_resolution);
  // The sign is part of the record's form: quality 75 goes in as -75.
  r.quality = -option_.quality;
  RstEncodeJPEGOption::divisors_of(option_.sampling_code, r.h_ratio, r.v_ratio);
  r.restart_interval = 0;
  const CountedPointer<RstJPEGTables>& set = option_.tables();
  if (set && !set->quantisation.empty()) {
    // Buffers for the widened values; they must outlive the call below, which gets pointers into
    // them.
    int32_t luminance[64];
    int32_t chrominance[64];
    rstSetJPEGQuantTables(&r, quant_values(set->quantisation, 0, luminance),
                          quant_values(set->quantisation, 1, chrominance));
  } else {
    rstResetJPEGQuantTables(&r);
  }
  record_ = record;
}
