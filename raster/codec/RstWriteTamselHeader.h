// The encoder header record of a push writer, built from the writer's input
// header: the TamselImageHeader of the lines to code, a value given by the
// writer and the input-coding word of the header's encode type. Copies of the
// header object share one record (and the planar colour map it points at);
// the last copy frees it.
#pragma once

#include <array>
#include <cstdint>

#include "raster/codec/RstHeaderTamsel.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/RstHeader.h"

class RstWriteTamselHeaderBase : public RstHeader {
 public:
  explicit RstWriteTamselHeaderBase(const RstHeader& header);
  ~RstWriteTamselHeaderBase() override;

  // The record for the encoder's header callback, or null when it could not
  // be built.
  TamselEncoderHeader* data() const { return block_ ? &block_->record : nullptr; }
  const RstHeaderTamsel& tamsel_header() const { return tamsel_header_; }

 protected:
  // The record with the planar colour map it points at.
  struct Block {
    TamselEncoderHeader record{};
    std::array<uint8_t, kTamselColormapBytes> planes{};
  };

  RstHeaderTamsel tamsel_header_;
  CountedPointer<Block> block_;
};

class RstWriteTamselHeader : public RstWriteTamselHeaderBase {
 public:
  // Runs init at once.
  RstWriteTamselHeader(const RstHeader& header, int32_t value);

  // Builds a new record and shares it. A header the record cannot hold
  // (RstHeaderTamsel::status) is reported with its status, no memory as -1,
  // both with "RstWriteTamselHeader::init()"; data() is then null.
  void init();
  int32_t value() const { return value_; }

 private:
  int32_t value_;
};
