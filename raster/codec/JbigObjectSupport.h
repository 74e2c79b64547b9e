// Pieces the JBIG codec objects share: the buffered byte output through a
// LiranoStream, the byte source over an InputStorage, and the life of the
// core context. Private to the JBIG codec objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "raster/codec/JbigContext.h"
#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/InputStorage.h"

namespace jbig_objects {

// Coded bytes gathered and handed to the stream in blocks. A block the
// stream does not take sets core status 4 (and `failed`).
struct ByteOut {
  static constexpr size_t kBytes = 4096;

  LiranoStream* stream = nullptr;
  JbigContext* context = nullptr;
  size_t count = 0;
  bool failed = false;
  uint8_t bytes[kBytes];

  void flush() {
    if (count == 0) return;
    const size_t n = count;
    count = 0;
    if (failed) return;
    if (stream->write(bytes, n, 1, stream->storage) != 1) {
      failed = true;
      if (context) rstJbigSetStatus(context, kJbigIoFailed);
    }
  }
  void put(uint8_t b) {
    if (count == kBytes) flush();
    bytes[count++] = b;
  }
};

inline void sink(JbigContext*, uint8_t byte, void* user) { static_cast<ByteOut*>(user)->put(byte); }

// The storage's next byte; the end of the data or a failure sets core status
// 4 and gives 0. An exception of the storage is parked for the node layer.
inline uint8_t source(JbigContext* c, void* user) {
  int b = -1;
  try {
    b = static_cast<InputStorage*>(user)->get();
  } catch (...) {
    rst_tamsel_park_exception();
  }
  if (b < 0) {
    rstJbigSetStatus(c, kJbigIoFailed);
    return 0;
  }
  return static_cast<uint8_t>(b);
}

// A zero-filled context, or null.
inline std::unique_ptr<JbigContext> new_context() {
  return std::unique_ptr<JbigContext>(new (std::nothrow) JbigContext());
}

// True once the core has delivered or taken every line of every plane.
inline bool core_done(const JbigContext* c) {
  return rstJbigGetPlane(c) >= rstJbigGetPlanes(c) || rstJbigGetLine(c) >= rstJbigGetHeight(c);
}

inline int32_t mapped(const JbigContext* c) { return rstJbigSystemStatus(rstJbigGetStatus(c)); }

// The storage's position, and a seek back to it, without throwing.
inline int64_t tell(InputStorage* s) {
  try {
    return s->tell();
  } catch (...) {
    rst_tamsel_park_exception();
    return -1;
  }
}
inline void seek(InputStorage* s, int64_t pos) {
  if (pos < 0) return;
  try {
    s->seek(pos);
  } catch (...) {
    rst_tamsel_park_exception();
  }
}

// The common making of an encoder object of type Encoder (TamselObject head,
// `context`, `stripe_lines`, `max_at_shift`, `options`, `out`): an error
// object with -1, the stream back where it was, when memory runs out.
template <class Encoder>
TamselObject* new_encoder(LiranoStream* stream, int32_t stripe_lines, int32_t max_at_shift,
                          int32_t options, TamselHeaderCallback header, TamselLineCallback line,
                          TamselDestroyCallback destroy) {
  const int64_t position = stream ? stream->tell(stream->storage) : -1;
  auto* e = new (std::nothrow) Encoder();
  if (e) e->context = new_context();
  if (!e || !e->context) {
    delete e;
    if (stream && position >= 0) stream->seek(stream->storage, static_cast<int32_t>(position), 0);
    return rstNewErrorObject(kTamselNoMemory);
  }
  e->head = {kTamselReady, header, line, destroy, stream};
  e->stripe_lines = stripe_lines;
  e->max_at_shift = static_cast<uint8_t>(max_at_shift);
  e->options = static_cast<uint8_t>(options);
  e->out.stream = stream;
  e->out.context = e->context.get();
  return &e->head;
}

}  // namespace jbig_objects
