// Push writers of JBIG streams: RstPushWriteT85 codes raw 1-bit lines as a
// T.85 bi-level image entity (encode type 6), RstPushWriteT43 codes colour
// and grey lines as a T.43 stream (encode type 7). Both complete their stream
// when the input ends before the header's height: the missing lines are
// coded white, with warning 3, so the last stripe is always closed (and
// 0xFF 0xA9 written for T.43).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstPushWriteTamsel.h"
#include "raster/codec/RstWriteTamselHeader.h"

class RstPushWriteJBIG : public RstPushWriteTamsel {
 public:
  // Codes white lines up to the header's height (warning 3).
  void input_ended() override;

 protected:
  RstPushWriteJBIG(OutputStorage* storage, const RstHeader& header, bool reverse_bits,
                   int32_t encode_type, int32_t value, const char* text);
  ~RstPushWriteJBIG() override = default;

  int32_t encoder_header() override;
  // One white pixel line of the input's layout into `line`.
  virtual void white_line(uint8_t* line, uint64_t bytes) const = 0;

  RstWriteTamselHeader encoder_header_;

 private:
  const char* text_;
};

class RstPushWriteT85 : public RstPushWriteJBIG {
 public:
  // A null or failed storage: -2; input other than raw lines of 1 bit per
  // pixel: -3; both with "RstPushWriteT85:create()". Without option the
  // defaults (128, 0, 0). The writer is initiated (the BIH written).
  static RstPushWrite* create(OutputStorage* storage, const RstHeader& header,
                              const RstEncodeJBIGT85Option* option, bool reverse_bits);

  const RstEncodeJBIGT85Option& option() const { return option_; }

 protected:
  RstPushWriteT85(OutputStorage* storage, const RstHeader& header,
                  const RstEncodeJBIGT85Option& option, bool reverse_bits);
  ~RstPushWriteT85() override = default;

  TamselObject* create_encoder() override;
  void white_line(uint8_t* line, uint64_t bytes) const override;

 private:
  RstEncodeJBIGT85Option option_;
};

class RstPushWriteT43 : public RstPushWriteJBIG {
 public:
  // A null or failed storage: -2; input that is not raw lines of RGB (3
  // bits), CMY or CMYK (3 or 4 bits), ITU L*a*b* (8 bits with a colour map,
  // or 24) or grey and L* (8 bits): -3; both with "RstPushWriteT43::create()".
  // Without option the defaults (128, 0, 200, 0).
  static RstPushWrite* create(OutputStorage* storage, const RstHeader& header,
                              const RstEncodeJBIGT43Option* option, bool reverse_bits);

  const RstEncodeJBIGT43Option& option() const { return option_; }

 protected:
  RstPushWriteT43(OutputStorage* storage, const RstHeader& header,
                  const RstEncodeJBIGT43Option& option, bool reverse_bits);
  ~RstPushWriteT43() override = default;

  TamselObject* create_encoder() override;
  void white_line(uint8_t* line, uint64_t bytes) const override;

 private:
  RstEncodeJBIGT43Option option_;
};
