/*
 * Implements a decoder, a filter and an encoder as records derived from TamselObject, with
 * callbacks that behave as their configuration tells them. Creators check the input and the
 * configured status first and hand back an error object on failure; otherwise they fill the head
 * and copy the configuration. Decoder and encoder borrow their stream, which must outlive them,
 * while the filter owns its upstream object. The encoder needs its header call before the lines,
 * because that call sets the line size.
 */
#include "raster/codec/testing/FakeTamselObjects.h"

#include <algorithm>
#include <new>

namespace {

// Rounds up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2. The product is 64 bits wide
// because 32 bits x 2^27 pixels would already wrap to 0 in 32.
uint32_t line_size(const TamselImageHeader& h) {
  return static_cast<uint32_t>((uint64_t{rst_tamsel_bits_per_pixel(h.format)} * h.width + 7) / 8);
}

// The head is the base, so a callback casts its object back.
struct FakeDecoder : TamselObject {
  FakeDecoderConfig config;
  // The object's own copy of the colour map; headers point into it, so that pointer is good only
  // until destroy.
  uint8_t planes[kTamselColormapBytes];
  uint32_t lines_done;
};

int32_t decoder_header(TamselObject* object, void* record) {
  auto* d = static_cast<FakeDecoder*>(object);
  if (d->config.log) ++d->config.log->header_calls;
  auto* h = static_cast<TamselImageHeader*>(record);
  *h = d->config.header;
  // Replaces whatever pointer the configured header carried, since the whole struct was just
  // copied.
  h->colormap = d->config.colormap.empty() ? nullptr : d->planes;
  return d->status;
}

int32_t decoder_line(TamselObject* object, void* line) {
  auto* d = static_cast<FakeDecoder*>(object);
  if (d->config.log) ++d->config.log->line_calls;
  auto* s = static_cast<LiranoStream*>(d->upstream);
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t n = line_size(d->config.header);
  ++d->lines_done;
  for (uint32_t i = 0; i < n; ++i) {
    const int c = s->getc(s->storage);
    // Tested before the cast, which would turn a negative result into an ordinary pixel byte.
    if (c < 0) return kTamselBadData;
    out[i] = static_cast<uint8_t>(c);
  }
  return d->lines_done == d->config.warn_line ? d->config.warn_code : 1;
}

int32_t decoder_destroy(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  auto* d = static_cast<FakeDecoder*>(object);
  if (d->config.log) ++d->config.log->destroy_calls;
  delete d;
  return 1;
}

// The head is the base, so a callback casts its object back.
struct FakeFilter : TamselObject {
  FakeFilterArg arg;
  // Measured at creation, because a line callback is given no length.
  uint32_t line_bytes;
};

int32_t filter_header(TamselObject* object, void* record) {
  auto* f = static_cast<FakeFilter*>(object);
  if (f->arg.log) ++f->arg.log->header_calls;
  auto* up = static_cast<TamselObject*>(f->upstream);
  // The upstream fills the record first; only then can its colour code be replaced. With code
  // 0x0008, a format of 0x00080048 becomes 0x00080008, keeping the depth of 8.
  const int32_t r = up->header(up, record);
  auto* h = static_cast<TamselImageHeader*>(record);
  if (f->arg.color_code != 0) {
    h->format = rst_tamsel_format(rst_tamsel_bits_per_pixel(h->format), f->arg.color_code);
  }
  return r;
}

int32_t filter_line(TamselObject* object, void* line) {
  auto* f = static_cast<FakeFilter*>(object);
  if (f->arg.log) ++f->arg.log->line_calls;
  auto* up = static_cast<TamselObject*>(f->upstream);
  // The upstream writes straight into the caller's buffer and the mask is applied in place, also
  // when r reports a failure; 0x0F becomes 0xF0 under the default mask.
  const int32_t r = up->line(up, line);
  auto* bytes = static_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < f->line_bytes; ++i) bytes[i] ^= f->arg.xor_mask;
  return r;
}

int32_t filter_destroy(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  auto* f = static_cast<FakeFilter*>(object);
  if (f->arg.log) ++f->arg.log->destroy_calls;
  // Read out before the delete, as f is gone when the upstream is destroyed. The upstream's result
  // becomes the filter's.
  auto* up = static_cast<TamselObject*>(f->upstream);
  delete f;
  return up->destroy(up);
}

// The head is the base, so a callback casts its object back.
struct FakeEncoder : TamselObject {
  FakeEncoderConfig config;
  TamselEncoderHeader record;
  uint32_t line_bytes;
  uint32_t lines_done;
};

int32_t encoder_header(TamselObject* object, void* record) {
  auto* e = static_cast<FakeEncoder*>(object);
  if (e->config.log) ++e->config.log->header_calls;
  // Leaves before the record is stored or a byte is written, so after a refused first header the
  // record still reads as zeros.
  if (e->config.header_result <= 0) return e->config.header_result;
  e->record = *static_cast<TamselEncoderHeader*>(record);
  e->line_bytes = line_size(e->record.image);
  auto* s = static_cast<LiranoStream*>(e->upstream);
  // Success is recognised by put32 returning the value passed in. A refused width ends the test,
  // so the height is then not attempted.
  if (s->put32(e->record.image.width, s->storage) != e->record.image.width ||
      s->put32(e->record.image.height, s->storage) != e->record.image.height) {
    return -11;
  }
  return e->config.header_result;
}

int32_t encoder_line(TamselObject* object, void* line) {
  auto* e = static_cast<FakeEncoder*>(object);
  if (e->config.log) ++e->config.log->line_calls;
  ++e->lines_done;
  // Comes before the write, so the failing line puts no bytes in the stream, and a failure beats a
  // warning set for the same line.
  if (e->lines_done == e->config.fail_line) return e->config.fail_code;
  auto* s = static_cast<LiranoStream*>(e->upstream);
  // The line goes out as one item, hence the comparison with 1. Empty lines skip the write and
  // count as done.
  if (e->line_bytes > 0 && s->write(line, e->line_bytes, 1, s->storage) != 1) return -11;
  return e->lines_done == e->config.warn_line ? e->config.warn_code : 1;
}

int32_t encoder_destroy(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  auto* e = static_cast<FakeEncoder*>(object);
  if (e->config.log) ++e->config.log->destroy_calls;
  auto* s = static_cast<LiranoStream*>(e->upstream);
  int32_t result = 1;
  // A refused byte does not stop the loop: the remaining bytes are still tried, the object is
  // freed either way, and the -11 is kept for the return.
  for (uint8_t b : e->config.trailer) {
    if (s->putc(b, s->storage) < 0) result = -11;
  }
  delete e;
  return result;
}

}  // namespace

TamselObject* fake_tamsel_decoder_create(LiranoStream* stream, const FakeDecoderConfig& config) {
  if (config.log) {
    ++config.log->creates;
    // Logged ahead of the checks, so failed creations are recorded too; -1 stands for no stream.
    config.log->start_position = stream ? stream->tell(stream->storage) : -1;
  }
  if (!stream) return rstNewErrorObject(kTamselBadArgument);
  if (config.create_status <= 0) return rstNewErrorObject(config.create_status);
  auto* d = new (std::nothrow) FakeDecoder{};
  if (!d) return rstNewErrorObject(kTamselNoMemory);
  d->status = kTamselReady;
  d->header = &decoder_header;
  d->line = &decoder_line;
  d->destroy = &decoder_destroy;
  d->upstream = stream;
  // The configuration is copied but its log pointer is shared, so the log must outlive the object.
  d->config = config;
  if (!config.colormap.empty()) {
    // Copies at most 768 bytes; a shorter map leaves the rest of the planes zero.
    std::copy_n(config.colormap.begin(), std::min<size_t>(config.colormap.size(), sizeof d->planes),
                d->planes);
  }
  return d;
}

// Takes over a non-null upstream from the moment of the call, whether or not creation succeeds.
TamselObject* fake_tamsel_filter_create(TamselObject* upstream, FakeFilterArg& arg) {
  if (arg.log) ++arg.log->creates;
  if (!upstream) return rstNewErrorObject(kTamselBadArgument);
  int32_t status = upstream->status;
  TamselImageHeader h{};
  // The first failure decides: an upstream status of -3 with a create_status of -1 gives -3, and
  // the header is not asked for. This call also shows up in the upstream's own log.
  if (status > 0) status = upstream->header(upstream, &h);
  if (status > 0 && arg.create_status <= 0) status = arg.create_status;
  if (status <= 0) {
    // The error object keeps no link to the upstream, so it has to be destroyed here or it would
    // leak.
    upstream->destroy(upstream);
    return rstNewErrorObject(status);
  }
  auto* f = new (std::nothrow) FakeFilter{};
  if (!f) {
    upstream->destroy(upstream);
    return rstNewErrorObject(kTamselNoMemory);
  }
  f->status = kTamselReady;
  f->header = &filter_header;
  f->line = &filter_line;
  f->destroy = &filter_destroy;
  f->upstream = upstream;
  f->arg = arg;
  f->line_bytes = line_size(h);
  return f;
}

TamselObject* fake_tamsel_encoder_create(LiranoStream* stream, const FakeEncoderConfig& config) {
  if (config.log) ++config.log->creates;
  if (!stream) return rstNewErrorObject(kTamselBadArgument);
  if (config.create_status <= 0) return rstNewErrorObject(config.create_status);
  auto* e = new (std::nothrow) FakeEncoder{};
  if (!e) return rstNewErrorObject(kTamselNoMemory);
  // Keeps the configured value, so a create_status of 2 yields an encoder that is ready with a
  // warning.
  e->status = config.create_status;
  e->header = &encoder_header;
  e->line = &encoder_line;
  e->destroy = &encoder_destroy;
  e->upstream = stream;
  e->config = config;
  return e;
}

// The reference points into the object and ends with its destroy. The cast is unchecked, so an
// error object must not be passed.
const TamselEncoderHeader& fake_tamsel_encoder_header(TamselObject* encoder) {
  return static_cast<FakeEncoder*>(encoder)->record;
}
