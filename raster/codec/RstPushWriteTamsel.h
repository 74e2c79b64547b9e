// Push writer over an encoder codec object: the object is made over the
// writer's output stream (a LiranoStream over the set-up target: 8192-byte
// buffer unless the target is in memory or buffers itself, bit reversal on
// request). Lines pushed beyond the header's height are refused without
// calling the encoder. Ending the writer destroys the encoder, which
// completes the coded output through the stream, then closes the stream and
// flushes; bytes that did not reach the target are reported by end() (-11).
//
// A subclass sets the encode type of header_, makes the encoder over
// stream() in create_encoder and hands it its header record in
// encoder_header.
#pragma once

#include <cstdint>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/RstPushWrite.h"

class RstPushWriteTamsel : public RstPushWrite {
 public:
  // The line size when the encoder took the line (a result above 1 is
  // reported as a warning); 0 past the height or when the encoder refused it
  // (its result reported with "RstPushWriteTamsel::write()").
  unsigned write(const void* line) override;

  // The output stream over the set-up target, made on the first call; null
  // when it cannot be made.
  LiranoStream* stream();

 protected:
  RstPushWriteTamsel(OutputStorage* target, const RstHeader& header, int32_t bit_reverse);
  // A writer is ended through end() or release(); one deleted otherwise
  // still frees its encoder and stream.
  ~RstPushWriteTamsel() override;

  // Sets the target up, makes the encoder and hands it its header. Null
  // encoder: -1; an encoder status or header result other than 1 is reported
  // (failure when 0 or below); a line that does not fit a link: -3. All with
  // "RstPushWriteTamsel::initiate()".
  bool initiate() override;
  // Destroys the encoder (completing the coded output), then closes the
  // stream.
  void finish() noexcept override;

  // The subclass's encoder over stream(), or null / an error object.
  virtual TamselObject* create_encoder() = 0;
  // Calls the encoder's header callback with the subclass's record and
  // returns its result.
  virtual int32_t encoder_header() = 0;

  TamselObject* encoder() const { return encoder_; }
  uint32_t line_count() const { return lines_; }

 private:
  TamselObject* encoder_ = nullptr;
  LiranoStream* stream_ = nullptr;
  uint32_t line_bytes_ = 0;
  uint32_t lines_ = 0;
  uint32_t height_;
};
