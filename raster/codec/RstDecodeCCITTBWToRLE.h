// Decoder nodes for CCITT bilevel code: MH (link encode type 1), MR (2) and
// MMR (3) to run-length lines (encode type 15). A consumer that wants packed
// pixels puts RstDecodeRLE behind them.
//
// Decoding is lenient: a damaged line is delivered with the runs decoded
// before the damage and reported as a warning (positive code, no exception);
// the T.4 decoders resynchronise on the next EOL; an end marker met before the
// last line makes the rest white; data that ends early gives white lines, each
// with its warning. The image keeps the height of its header.
#pragma once

#include <cstdint>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstCCITTDecoder.h"
#include "raster/codec/RstLinkCodeSource.h"
#include "raster/core/RstProcess.h"

class RstDecodeCCITTBWToRLE : public RstProcess {
 public:
  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  void reset() override;
  unsigned line_bytes() override { return decoder_.line_capacity(); }

 protected:
  RstDecodeCCITTBWToRLE(RstRead* input, RstCCITTDecoder::Scheme scheme,
                        RstCCITTDecoder::Flags flags);
  ~RstDecodeCCITTBWToRLE() override;
  bool initiate() override;

  // The checks every create makes: -2 for a null input, -3 for an input of
  // another encode type or wider than a run list can hold, with `text`.
  static bool check_input(RstRead* input, int32_t encode_type, const char* text);

 private:
  RstLinkCodeSource source_;
  RstCCITTDecoder decoder_;
};

class RstDecodeMH : public RstDecodeCCITTBWToRLE {
 public:
  // Guard form, "RstDecodeMH::create()". Without an option: end marker and
  // EOL on, byte alignment off.
  static RstRead* create(RstRead* input, const RstMHOption* option = nullptr);

 protected:
  using RstDecodeCCITTBWToRLE::RstDecodeCCITTBWToRLE;
};

class RstDecodeMR : public RstDecodeCCITTBWToRLE {
 public:
  // Guard form, "RstDecodeMR::create()". Without an option: end marker on.
  // MR lines always start with an EOL; the option's EOL flag decides whether
  // a damaged line is followed by a search for the next one.
  static RstRead* create(RstRead* input, const RstMROption* option = nullptr);

 protected:
  using RstDecodeCCITTBWToRLE::RstDecodeCCITTBWToRLE;
};

class RstDecodeMMR : public RstDecodeCCITTBWToRLE {
 public:
  // Guard form, "RstDecodeMMR::create()". Without an option: end marker on,
  // byte alignment off.
  static RstRead* create(RstRead* input, const RstMMROption* option = nullptr);

 protected:
  using RstDecodeCCITTBWToRLE::RstDecodeCCITTBWToRLE;
};
