// The T.85 codec objects: one bit plane, 1 = black, the bare bi-level image
// entity of the JBIG core.
#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "raster/codec/JbigCodecObjects.h"
#include "raster/codec/JbigObjectSupport.h"
#include "raster/codec/RstEncodeJBIGOption.h"

namespace {

using jbig_objects::ByteOut;
using jbig_objects::mapped;

// ---- encoder ----

struct T85Encoder {
  // Has to stay the first member: the entries receive a pointer to this head and encoder() casts
  // it back to the whole object.
  TamselObject head;  // upstream: the LiranoStream, not owned
  int32_t line_bytes = 0;
  int32_t lines_coded = 0;
  std::unique_ptr<JbigContext> context;
  int32_t stripe_lines = 0;
  uint8_t max_at_shift = 0;
  uint8_t options = 0;
  bool started = false;
  // The core writes here through the sink; header, line and destroy flush it after their core
  // calls.
  ByteOut out;
};

T85Encoder* encoder(TamselObject* o) { return reinterpret_cast<T85Encoder*>(o); }

// Sets the core up in a fixed order: init first, then size, sink and the optional settings, and
// the header last, since it describes what was set before it. A stripe length or shift of 0 means
// not set, so the setter is skipped and the core keeps its own value.
int32_t encoder_header(TamselObject* object, void* record) {
  T85Encoder* e = encoder(object);
  const auto* h = static_cast<const TamselEncoderHeader*>(record);
  if (!h) return kTamselBadArgument;
  if (rst_tamsel_bits_per_pixel(h->image.format) != 1) return kJbigBadBitCount;
  JbigContext* c = e->context.get();
  // Rounds up to whole bytes: a width of 9 gives (9 + 7) / 8 = 2. The sum is taken in 64 bits
  // because a width near the 32-bit limit would wrap to a tiny number.
  e->line_bytes = static_cast<int32_t>((uint64_t{h->image.width} + 7) / 8);
  rstJbigInitEncoder(c, 0, 1, 4, sizeof(JbigContext));
  rstJbigSetSize(c, h->image.width, h->image.height);
  rstJbigSetByteSink(c, &jbig_objects::sink, &e->out);
  if (e->stripe_lines != 0) rstJbigSetStripeLines(c, static_cast<uint32_t>(e->stripe_lines));
  if (e->max_at_shift != 0) rstJbigSetMaxATShift(c, e->max_at_shift);
  const uint8_t options = e->options & RstJBIGTypes::kCoderOptions;
  if (options != 0) rstJbigSetOptions(c, options);
  rstJbigWriteHeader(c);
  e->out.flush();
  return mapped(c);
}

// The core is started by the first line, not by the header entry. A line the core reports as
// failed is not counted, though bytes it produced have been flushed by then.
int32_t encoder_line(TamselObject* object, void* line) {
  T85Encoder* e = encoder(object);
  JbigContext* c = e->context.get();
  if (!e->started) {
    e->started = true;
    rstJbigStartEncoder(c);
  }
  rstJbigEncodeLine(c, static_cast<const uint8_t*>(line));
  e->out.flush();
  if (rstJbigGetStatus(c) != 0) return mapped(c);
  ++e->lines_coded;
  return 1;
}

int32_t encoder_destroy(TamselObject* object) {
  T85Encoder* e = encoder(object);
  JbigContext* c = e->context.get();
  // Finishing can still produce bytes, so the flush follows it. The result is read before the
  // delete because the context is freed together with the encoder.
  rstJbigFinishEncoder(c);
  e->out.flush();
  const int32_t result = mapped(c);
  delete e;
  return result;
}

// ---- decoder ----

struct T85Decoder {
  // First member for the same reason as in the encoder: decoder() casts its address back.
  TamselObject head;  // upstream: the InputStorage, not owned
  // Lines to deliver, already cut to what the image holds after the first wanted line.
  int32_t lines = 0;
  int32_t line_bytes = 0;
  int32_t lines_done = 0;
  std::unique_ptr<JbigContext> context;
  bool started = false;
  bool ended = false;  // the end or a failure was met: nothing more comes
};

T85Decoder* decoder(TamselObject* o) { return reinterpret_cast<T85Decoder*>(o); }

// Describes the delivered range, not the whole image: the height is the cut line count, while the
// width comes from the core.
int32_t decoder_header(TamselObject* object, void* record) {
  T85Decoder* d = decoder(object);
  auto* info = static_cast<JbigImageInfo*>(record);
  if (!info) return kTamselBadArgument;
  info->width = rstJbigGetWidth(d->context.get());
  info->height = static_cast<uint32_t>(d->lines);
  info->format = rst_tamsel_format(1, static_cast<uint32_t>(TamselColorCode::kGrayReverse));
  info->zero = 0;
  info->palette = nullptr;
  return 1;
}

// Gives 1 for a line, 0 when there is nothing more, or the mapped core error. Once ended is set
// later calls give 0, so an error is reported a single time and the core is not called again after
// it.
int32_t decoder_line(TamselObject* object, void* line) {
  T85Decoder* d = decoder(object);
  JbigContext* c = d->context.get();
  if (d->ended || d->lines_done >= d->lines) return 0;
  if (!d->started) {
    d->started = true;
    if (rstJbigStartDecoder(c) != 0) {
      d->ended = true;
      return mapped(c);
    }
  }
  // A height shortened by NEWLEN ends the image here: the core has no more
  // lines, and the caller must not get its buffer back as one.
  if (jbig_objects::core_done(c)) {
    d->ended = true;
    return 0;
  }
  if (rstJbigDecodeLine(c, static_cast<uint8_t*>(line)) != 0) {
    d->ended = true;
    return mapped(c);
  }
  ++d->lines_done;
  return 1;
}

int32_t decoder_destroy(TamselObject* object) {
  T85Decoder* d = decoder(object);
  rstJbigFinishDecoder(d->context.get());
  delete d;
  return 1;
}

}  // namespace

TamselObject* rstCreateJBIGT85Encoder(LiranoStream* stream, int32_t stripe_lines,
                                      int32_t max_at_shift, int32_t options) {
  return jbig_objects::new_encoder<T85Encoder>(stream, stripe_lines, max_at_shift, options,
                                               &encoder_header, &encoder_line, &encoder_destroy);
}

// Reads the image header at once, so a successful object already knows its size. The storage is
// not owned and has to outlive the object, which goes on reading from it.
TamselObject* rstCreateJBIGT85Decoder(InputStorage* storage, int first, int count) {
  if (!storage || first < 0 || count < 0) return nullptr;
  // Taken before the core reads anything, so that a failure can put the storage back here.
  const int64_t position = jbig_objects::tell(storage);
  std::unique_ptr<T85Decoder> d(new (std::nothrow) T85Decoder());
  if (d) d->context = jbig_objects::new_context();
  bool ok = d && d->context;
  if (ok) {
    JbigContext* c = d->context.get();
    rstJbigInitDecoder(c, 0, 1, 4, sizeof(JbigContext));
    rstJbigSetByteSource(c, &jbig_objects::source, storage);
    ok = rstJbigReadHeader(c) == 0;
  }
  if (ok) {
    const uint32_t yd = rstJbigGetHeight(d->context.get());
    // Line counts are signed 32-bit in the object, so a greater height is held at INT32_MAX
    // instead of turning negative.
    const int32_t total = yd > uint32_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(yd);
    ok = first < total;
    if (ok) {
      d->head.status = kTamselReady;
      d->head.header = &decoder_header;
      d->head.line = &decoder_line;
      d->head.destroy = &decoder_destroy;
      d->head.upstream = storage;
      // With 100 lines, first 5 and count 200 this is min(200, 95) = 95.
      d->lines = std::min(count, total - first);
      d->line_bytes = static_cast<int32_t>((uint64_t{rstJbigGetWidth(d->context.get())} + 7) / 8);
    }
  }
  if (ok && first > 0) {
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[d->line_bytes]);
    ok = scratch != nullptr;
    for (int i = 0; ok && i < first; ++i) ok = decoder_line(&d->head, scratch.get()) == 1;
    // The dropped lines do not count against the lines to deliver.
    d->lines_done = 0;
  }
  if (!ok) {
    jbig_objects::seek(storage, position);
    return nullptr;
  }
  // Ownership passes to the caller, who ends the object through its destroy entry.
  return &d.release()->head;
}
