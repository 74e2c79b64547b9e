// A 32-bit label image back to a 1-bit mask: a pixel is set where its label,
// as an unsigned number, is above the threshold (0 keeps every pixel that
// still carries a label). The output header is the input's with 1 bit per
// sample and the given colour type (gray_reverse, so that a set bit reads
// as black).
//
// RstConvertBits32To1Threshold reads raw label lines and writes packed
// lines, most significant bit first; RstConvertBits32To1ThresholdRLE reads
// run-length label lines (encode type 16) and writes 1-bit run lists
// (encode type 15), one pair per run kept, runs that touch joined.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstProcess.h"

class RstConvertBits32To1ThresholdCommon : public RstProcess {
 public:
  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override { return n == 0 ? 0 : link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstConvertBits32To1ThresholdCommon(RstRead* input, uint32_t threshold,
                                     const RstColorType* color_type, int32_t encode_type);
  ~RstConvertBits32To1ThresholdCommon() override;

  // The create of both forms. The input rules: 32 bits, 1 sample, no colour
  // map, `input_encode_type`, and a width whose lines fit. Null input: -2
  // with `text`; another input: -3.
  template <class Node>
  static RstRead* make(RstRead* input, uint32_t threshold, const RstColorType* color_type,
                       int32_t input_encode_type, const char* text);

  // Takes the width and the input's line size; the buffers follow from them.
  void take_input_sizes();

  uint32_t threshold_;
  uint32_t line_bytes_ = 0;
  const RstColorType* color_type_;
  int32_t encode_type_;  // of the output
  uint32_t width_ = 0;
  uint32_t input_line_bytes_ = 0;
};

class RstConvertBits32To1Threshold : public RstConvertBits32To1ThresholdCommon {
 public:
  // Raw 32-bit label lines in, (width + 7) / 8 bytes per line out. Reported
  // with "RstConvertBits32To1Threshold::create()".
  static RstRead* create(RstRead* input, uint32_t threshold, const RstColorType* color_type);

  unsigned read(void* line) override;

 protected:
  RstConvertBits32To1Threshold(RstRead* input, uint32_t threshold, const RstColorType* color_type);
  ~RstConvertBits32To1Threshold() override;
  bool initiate() override;

 private:
  friend class RstConvertBits32To1ThresholdCommon;
  std::unique_ptr<uint32_t[]> labels_;  // a line, padded with zeros to whole bytes
};

class RstConvertBits32To1ThresholdRLE : public RstConvertBits32To1ThresholdCommon {
 public:
  // Run-length label lines in, 1-bit run lists of at most
  // ((width + 1) / 2) x 8 + 8 bytes out. Reported with
  // "RstConvertBits32To1ThresholdRLE::create()".
  static RstRead* create(RstRead* input, uint32_t threshold, const RstColorType* color_type);

  unsigned read(void* line) override;

 protected:
  RstConvertBits32To1ThresholdRLE(RstRead* input, uint32_t threshold,
                                  const RstColorType* color_type);
  ~RstConvertBits32To1ThresholdRLE() override;
  bool initiate() override;

 private:
  friend class RstConvertBits32To1ThresholdCommon;
  std::unique_ptr<RstRLERunN[]> runs_;  // one input line
};
