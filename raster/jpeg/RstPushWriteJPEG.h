// Push writer of a baseline JPEG stream (encode type 4) over the JPEG encoder
// codec object. It takes raw 8-bit lines of one or three samples without a
// colour map. With the direct-conversion flag the encoder turns RGB lines
// into YCbCr itself, and the stream is then marked as JFIF like any YCbCr
// stream.
#pragma once

#include <cstdint>

#include "raster/codec/RstPushWriteTamsel.h"
#include "raster/jpeg/RstWriteJPEGOption.h"
#include "raster/jpeg/RstWriteJPEGTamselHeader.h"

class RstPushWriteJPEG : public RstPushWriteTamsel {
 public:
  // A null or failed storage: -2; a header with a colour map, coded lines,
  // other than 8 bits per sample or other than 1 or 3 samples: -3; both
  // "RstPushWriteJPEG::create()". Without option the standard preset. The
  // writer is initiated (the stream's header markers written), or null.
  static RstPushWriteJPEG* create(OutputStorage* storage, const RstHeader& header,
                                  const RstWriteJPEGOption* option, bool direct_conversion);

  // The application kind the encoder is made with: the JPEG fax APP1 segment
  // (4) for L*a*b* and L*, the JFIF APP0 segment (1) for grey with 0 black
  // and for YCbCr (RGB converted by the encoder included), none (8) for
  // everything else and whenever the option's flag is off.
  static int32_t application_kind(const RstHeader& header, bool application_header,
                                  bool direct_conversion);

  // An input that ends before the header's height fails the stream (-12
  // "RstPushWriteJPEG::input_ended() - input ended early."): the encoder
  // still closes it with the lines it has, but the image is not the one
  // announced. With an open height (0) the stream simply ends.
  void input_ended() override;

  const RstWriteJPEGOptionEx& option() const { return option_; }
  bool direct_conversion() const { return direct_conversion_; }

 protected:
  RstPushWriteJPEG(OutputStorage* storage, const RstHeader& header,
                   const RstWriteJPEGOptionEx& option, bool direct_conversion);
  ~RstPushWriteJPEG() override = default;

  TamselObject* create_encoder() override;
  int32_t encoder_header() override;

 private:
  RstWriteJPEGTamselHeader encoder_header_;
  RstWriteJPEGOptionEx option_;
  bool direct_conversion_;
};
