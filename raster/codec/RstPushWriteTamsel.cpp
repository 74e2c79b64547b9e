/*
 * Drives an encoder object from pushed lines, from its creation over the output stream to its
 * destruction. Throughout, a result of 1 is success, a larger one is reported and work goes on,
 * and 0 or less is a failure. Parked exceptions are rethrown after each encoder call, before its
 * result is looked at.
 */
#include "raster/codec/RstPushWriteTamsel.h"

#include <utility>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr const char* kInitiate = "RstPushWriteTamsel::initiate()";

}  // namespace

RstPushWriteTamsel::RstPushWriteTamsel(OutputStorage* target, const RstHeader& header,
                                       int32_t bit_reverse)
    : RstPushWrite(target, header, bit_reverse, kBufferBytes), height_(header.height) {}

RstPushWriteTamsel::~RstPushWriteTamsel() { finish(); }

LiranoStream* RstPushWriteTamsel::stream() {
  if (!stream_) stream_ = rstCreateStreamByLiranoOutputStorage(target());
  return stream_;
}

bool RstPushWriteTamsel::initiate() {
  if (!header_.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kInitiate);
    return false;
  }
  line_bytes_ = static_cast<uint32_t>(header_.raw_line_bytes());
  if (!RstPushWrite::initiate()) return false;
  // Has to follow RstPushWrite::initiate, because the encoder is made over stream(), which needs
  // the target already set up.
  encoder_ = create_encoder();
  rst_tamsel_rethrow_parked();
  if (!encoder_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  if (encoder_->status != 1) {
    rst_report(encoder_->status, kInitiate);
    if (encoder_->status < 1) return false;
  }
  const int32_t result = encoder_header();
  rst_tamsel_rethrow_parked();
  if (result != 1) {
    rst_report(result, kInitiate);
    if (result < 1) return false;
  }
  return true;
}

unsigned RstPushWriteTamsel::write(const void* line) {
  if (lines_ >= height_ || !encoder_) return 0;
  // Encoders only read the line they are given.
  const int32_t result = encoder_->line(encoder_, const_cast<void*>(line));
  rst_tamsel_rethrow_parked();
  if (result != 1) {
    // The failure stays in status_, but the line is not counted and later lines are still offered
    // to the encoder.
    if (result <= 0) status_ = result;
    rst_report(result, "RstPushWriteTamsel::write()");
    if (result <= 0) return 0;
  }
  ++lines_;
  return line_bytes_;
}

void RstPushWriteTamsel::finish() noexcept {
  // The exchanges clear both members first, so the destructor can call finish again after a normal
  // end without freeing twice.
  if (TamselObject* encoder = std::exchange(encoder_, nullptr)) encoder->destroy(encoder);
  if (LiranoStream* s = std::exchange(stream_, nullptr)) s->close(s);
  // A failed write during completion has been reported where it happened and
  // shows as lost bytes.
  rst_tamsel_drop_parked();
}
