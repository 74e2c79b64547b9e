// The JBIG coding options: the parameters of the bi-level image header that a
// caller may choose (stripe height L0, largest AT shift MX, the options byte)
// for T.85 bi-level streams and T.43 colour and grey streams, the latter with
// the resolution written into its framing and two bits of its own.
#pragma once

#include <cstdint>

#include "raster/codec/RstCodingOption.h"

// Type holder shared by the JBIG option and header classes.
class RstJBIGTypes {
 public:
  // Option bits that reach the coder: LRLTWO, VLENGTH and TPBON.
  static constexpr int32_t kCoderOptions = 0x68;
  // T.43 only: every marker segment says "G4FAX" instead of "G3FAX".
  static constexpr int32_t kT43G4Fax = 0x80;
  // T.43 only: planes one after the other (order ILEAVE) instead of stripe
  // by stripe (ILEAVE and SMID).
  static constexpr int32_t kT43PlaneSequential = 0x01;

 protected:
  RstJBIGTypes() = default;
  ~RstJBIGTypes() = default;
};

class RstEncodeJBIGOption : public RstCodingOption, public RstJBIGTypes {
 public:
  // BIH L0; 0 keeps the coder's default of 128.
  int32_t stripe_lines;
  // BIH MX; 0 keeps the coder's default of 0.
  int32_t max_at_shift;

 protected:
  RstEncodeJBIGOption(int32_t stripe_lines, int32_t max_at_shift)
      : stripe_lines(stripe_lines), max_at_shift(max_at_shift) {}
  RstEncodeJBIGOption(const RstEncodeJBIGOption&) = default;
  RstEncodeJBIGOption& operator=(const RstEncodeJBIGOption&) = default;
};

class RstEncodeJBIGT85Option : public RstEncodeJBIGOption {
 public:
  static constexpr int kType = 6;

  // The defaults used wherever no option is given: (128, 0, 0).
  RstEncodeJBIGT85Option() : RstEncodeJBIGT85Option(128, 0, 0) {}
  RstEncodeJBIGT85Option(int32_t stripe_lines, int32_t max_at_shift, int32_t options)
      : RstEncodeJBIGOption(stripe_lines, max_at_shift), options(options) {}
  RstEncodeJBIGT85Option(const RstEncodeJBIGT85Option&) = default;
  RstEncodeJBIGT85Option& operator=(const RstEncodeJBIGT85Option&) = default;

  int type() const override { return kType; }
  // A copy; null after reporting -1 "RstEncodeJBIGT85Option::clone()".
  RstCodingOption* clone() const override;

  // BIH options byte; only kCoderOptions reach the coder.
  int32_t options;
};

class RstEncodeJBIGT43Option : public RstEncodeJBIGOption {
 public:
  static constexpr int kType = 7;

  // The defaults used wherever no option is given: (128, 0, 200, 0).
  RstEncodeJBIGT43Option() : RstEncodeJBIGT43Option(128, 0, 200, 0) {}
  RstEncodeJBIGT43Option(int32_t stripe_lines, int32_t max_at_shift, int32_t resolution,
                         int32_t options)
      : RstEncodeJBIGOption(stripe_lines, max_at_shift), options(options), resolution(resolution) {}
  RstEncodeJBIGT43Option(const RstEncodeJBIGT43Option&) = default;
  RstEncodeJBIGT43Option& operator=(const RstEncodeJBIGT43Option&) = default;

  int type() const override { return kType; }
  // A copy; null after reporting -1 "RstEncodeJBIGT43Option::clone()".
  RstCodingOption* clone() const override;

  // BIH options byte (kCoderOptions) plus kT43G4Fax and kT43PlaneSequential.
  int32_t options;
  // Dots per inch written into the version segment.
  int32_t resolution;
};
