/*
 * Turns a checked header and option into a JPEG push writer. create() refuses lines it cannot
 * write, lays the option over the standard preset and constructs the node; create_encoder() and
 * encoder_header() then supply the codec object and the header record for the base class.
 * encoder_header_ is built from the caller's header, while header_ is altered to describe the
 * coded stream.
 */
#include "raster/jpeg/RstPushWriteJPEG.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"

namespace {

constexpr const char* kCreateText = "RstPushWriteJPEG::create()";

}  // namespace

RstPushWriteJPEG* RstPushWriteJPEG::create(OutputStorage* storage, const RstHeader& header,
                                           const RstWriteJPEGOption* option,
                                           bool direct_conversion) {
  if (storage == nullptr || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (header.colormap || header.encode_type != RstEncodeType::kRaw || header.bits_per_sample != 8 ||
      (header.samples_per_pixel != 1 && header.samples_per_pixel != 3)) {
    rst_report(RST_STATUS_BAD_LINK, kCreateText);
    return nullptr;
  }
  RstWriteJPEGOptionEx copy = RstWriteJPEGOptionEx::standard();
  if (option != nullptr) copy.assign(*option);
  RstNodeHolder<RstPushWriteJPEG> holder(
      new (std::nothrow) RstPushWriteJPEG(storage, header, copy, direct_conversion));
  return rst_create_end(holder);
}

int32_t RstPushWriteJPEG::application_kind(const RstHeader& header, bool application_header,
                                           bool direct_conversion) {
  if (!application_header) return kJPEGKindNone;
  const RstColorType* t = header.color_type;
  if (t == nullptr) return kJPEGKindNone;
  if (t->is_lab() || t->is_lstar()) return kJPEGKindFax;
  if (t->is_gray() || t->is_ycbcr()) return kJPEGKindJFIF;
  // RGB that is not converted falls through to none, because a JFIF segment would make readers
  // take the three components as YCbCr.
  if (direct_conversion && t->is_rgb() && header.samples_per_pixel == 3) return kJPEGKindJFIF;
  return kJPEGKindNone;
}

RstPushWriteJPEG::RstPushWriteJPEG(OutputStorage* storage, const RstHeader& header,
                                   const RstWriteJPEGOptionEx& option, bool direct_conversion)
    : RstPushWriteTamsel(storage, header, option.bit_reverse ? 1 : 0),
      encoder_header_(header, option),
      option_(option),
      direct_conversion_(direct_conversion) {
  header_.encode_type = RstEncodeType::kJPEG;
  // encoder_header_ was built from the unaltered header in the initialiser list, so this changes
  // only what header_ says about the output.
  if (direct_conversion_ && header.color_type != nullptr && header.color_type->is_rgb()) {
    header_.color_type = RstColorType::ycbcr();
  }
}

void RstPushWriteJPEG::input_ended() {
  // With a height of 100, 60 lines go on to fail the stream, while 100 lines return here.
  if (encoder() == nullptr || header_.height == 0 || line_count() >= header_.height) return;
  // An earlier failure keeps its own code and is not reported a second time.
  if (status_ <= 0) return;
  status_ = RST_STATUS_BAD_DATA;
  rst_report(RST_STATUS_BAD_DATA, "RstPushWriteJPEG::input_ended() - input ended early.");
}

TamselObject* RstPushWriteJPEG::create_encoder() {
  const int32_t kind =
      application_kind(encoder_header_, option_.application_header, direct_conversion_);
  // The last two flags are separate: one belongs to the option, the other was given to create().
  return rstCreateJPEGEncoder(stream(), nullptr, static_cast<uint64_t>(kind), 0, option_.mode,
                              option_.direct_conversion ? 1 : 0, direct_conversion_ ? 1 : 0);
}

int32_t RstPushWriteJPEG::encoder_header() {
  TamselObject* e = encoder();
  JPEGEncoderHeader* record = encoder_header_.data();
  if (record == nullptr) return RST_STATUS_NO_MEMORY;
  return e->header(e, record);
}
