// The header record the JPEG encoder receives, built from the writer's input
// header and option: the image (size, format word, channel order), the
// resolutions, the negated quality, the sub-sampling divisors, restart
// interval 0 (the encoder picks one MCU row) and the base quantisation
// tables. The tables belong to the record: an option's table set reaches only
// the encoder of its own writer, and a writer without one codes with the
// tables of T.81 Annex K whatever other writers, on any thread, were given.
#pragma once

#include "raster/codec/RstWriteTamselHeader.h"
#include "raster/core/CountedPointer.h"
#include "raster/jpeg/RstWriteJPEGOption.h"
#include "raster/jpeg/codec/JPEGEncoder.h"

class RstWriteJPEGTamselHeader : public RstWriteTamselHeaderBase {
 public:
  // Runs init at once.
  RstWriteJPEGTamselHeader(const RstHeader& header, const RstWriteJPEGOption& option);
  ~RstWriteJPEGTamselHeader() override;

  // Builds a new record and shares it. A header the record cannot hold is
  // reported with its status, no memory as -1, both with
  // "RstWriteJPEGTamselHeader::init()"; data() is then null.
  void init();
  // The record for the encoder's header callback, or null.
  JPEGEncoderHeader* data() const { return record_.get(); }
  const RstWriteJPEGOption& option() const { return option_; }

 private:
  RstWriteJPEGOption option_;
  CountedPointer<JPEGEncoderHeader> record_;
};
