/*
 * Builds the encoder's header record from the input header and keeps it in a counted block that
 * copies of the object share. init() runs from the constructor and can be called again; it then
 * makes a new block, and copies made earlier keep the old one.
 */
#include "raster/codec/RstWriteTamselHeader.h"

#include <algorithm>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstWriteTamselHeaderBase::RstWriteTamselHeaderBase(const RstHeader& header)
    : RstHeader(header), tamsel_header_(header) {}

RstWriteTamselHeaderBase::~RstWriteTamselHeaderBase() = default;

RstWriteTamselHeader::RstWriteTamselHeader(const RstHeader& header, int32_t value)
    : RstWriteTamselHeaderBase(header), value_(value) {
  init();
}

void RstWriteTamselHeader::init() {
  // Dropped first so that data() is null after either failure below.
  block_ = CountedPointer<Block>();
  if (tamsel_header_.status() <= 0) {
    rst_report(tamsel_header_.status(), "RstWriteTamselHeader::init()");
    return;
  }
  CountedPointer<Block> block = make_counted<Block>();
  if (!block) {
    rst_report(RST_STATUS_NO_MEMORY, "RstWriteTamselHeader::init()");
    return;
  }
  const TamselImageHeader& image = tamsel_header_.tamsel();
  block->planes = {};
  TamselEncoderHeader& r = block->record;
  r.image = image;
  if (image.colormap) {
    std::copy(image.colormap, image.colormap + kTamselColormapBytes, block->planes.begin());
    // Points the record at the block's own copy, so the map lives as long as the record does.
    r.image.colormap = block->planes.data();
  }
  r.value = value_;
  r.input_coding = rst_tamsel_input_coding(encode_type, bits_per_sample);
  block_ = block;
}
