// Reader node over a decoder codec object fed from a storage. It owns a
// window on the storage, from the storage's position at construction to its
// end or over a given number of bytes (the storage itself stays the caller's), and an input stream
// over the window, made at the first init. A subclass makes the decoder over the stream (GIF, LZW,
// JPEG). init runs at initiation and at every reset: the stream goes back to the start of the
// window and a new decoder is made.
//
// The node keeps the height of the decoder's header: from the line on which
// the decoder fails, every read reports the failure with its sign reversed
// (-3 is stored as -4, so it is reported as the warning 4) and delivers a
// line of what the decoder filled and zeros for the rest; the decoder is not
// called again.
#pragma once

#include <cstdint>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstReadTamsel.h"
#include "raster/core/InputStorage.h"
#include "raster/core/NestedInputStorage.h"

class RstReadRasterTamsel : public RstReadTamsel {
 public:
  unsigned read(void* line) override;
  // The default skip, limited to the remaining lines.
  unsigned skip(unsigned n) override;
  // init again; a failure has been reported.
  void reset() override { init(); }

 protected:
  // Takes the window at once: `length` bytes when it is positive, cut at the
  // storage's end, else all the bytes to the end. Makes neither stream nor
  // decoder.
  explicit RstReadRasterTamsel(InputStorage* storage, int64_t length = 0);
  // Closes the stream, then the window goes; RstReadTamsel destroys the
  // decoder last.
  ~RstReadRasterTamsel() override;

  bool initiate() override { return init(); }
  // Makes (or rewinds) the stream and a new decoder; true when it is usable.
  bool init();
  // Makes the decoder over stream(), which exists when this is called; null
  // or an error object on failure.
  virtual TamselObject* create_decoder() = 0;

  LiranoStream* stream() const { return stream_; }
  InputStorage* window() { return &window_; }

 private:
  NestedInputStorage window_;
  LiranoStream* stream_ = nullptr;
  uint32_t remaining_ = 0;
  int32_t decoder_status_ = 0;
};
