/*
 * Presents a storage to codecs as a record of plain function pointers. Both creators take a zeroed
 * record with the common entries from new_stream, add the data entries of their own direction and
 * refusing ones for the other, and let set_order choose the 16- and 32-bit entries. The byte order
 * has no field: it is read back from which template instance get16 or put16 points at. Entries
 * that reach the storage catch what it throws, park it and answer with their failure value.
 */
#include "raster/codec/LiranoStream.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "raster/codec/TamselObject.h"
#include "raster/core/InputStorage.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Data can hold this value too: stored bytes FF FF read the same as a failure, so the answer alone
// does not prove one. The same goes for the 32-bit value.
constexpr uint32_t kNo16 = 0xFFFF;
constexpr uint32_t kNo32 = 0xFFFFFFFF;

InputStorage* in(void* handle) { return static_cast<InputStorage*>(handle); }
OutputStorage* out(void* handle) { return static_cast<OutputStorage*>(handle); }

// size x count, or -1 when it does not fit a signed 64-bit count.
int64_t total(size_t size, size_t count) {
  // Also keeps the division below from dividing by zero.
  if (size == 0 || count == 0) return 0;
  // Compares by division because the product itself could wrap: size 8 with count 2^61 would
  // multiply to 0, but 2^61 is above INT64_MAX / 8 and gives -1.
  if (count > static_cast<size_t>(INT64_MAX) / size) return -1;
  return static_cast<int64_t>(size * count);
}

// Assembles n bytes, the first the most significant (big) or least (little).
template <bool kLittle>
uint32_t assemble(const uint8_t* b, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    // For bytes 12 34 the big order takes 12 then 34 and gives 0x1234; the little order starts at
    // the last byte and gives 0x3412.
    const uint32_t byte = b[kLittle ? n - 1 - i : i];
    v = (v << 8) | byte;
  }
  return v;
}

// The reverse of assemble: 0x1234 in two bytes uses shifts 8, 0 for big (12 34) and 0, 8 for
// little (34 12).
template <bool kLittle>
void lay_out(uint32_t v, uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int shift = 8 * (kLittle ? i : n - 1 - i);
    b[i] = static_cast<uint8_t>(v >> shift);
  }
}

// Where a seek should end: whence 0 the start, 1 the current position, 2 the
// end, each plus the offset. The entries of both directions.
template <class Storage>
int32_t seek_to(void* handle, int32_t offset, int32_t whence) try {
  auto* s = static_cast<Storage*>(handle);
  int64_t target = 0;
  switch (whence) {
    case 0:
      target = offset;
      s->seek(offset);
      break;
    case 1:
      // The target is worked out before the move, since tell() answers the new position
      // afterwards.
      target = s->tell() + offset;
      s->move(offset);
      break;
    case 2:
      target = s->size() + offset;
      s->seek_from_end(offset);
      break;
    default:
      return -1;
  }
  // Success is judged by where the storage ended up. If one of 10 bytes stops at its end, a move
  // by 7 from 4 has target 11 but position 10, which gives -1; the position is not put back.
  return s->tell() == target ? 0 : -1;
} catch (...) {
  rst_tamsel_park_exception();
  return -1;
}

template <class Storage>
int64_t tell_of(void* handle) try {
  return static_cast<Storage*>(handle)->tell();
} catch (...) {
  rst_tamsel_park_exception();
  return -1;
}

// Input entries.

size_t in_read(void* buffer, size_t size, size_t count, void* handle) {
  try {
    const int64_t n = total(size, count);
    // Covers both an empty request and a size that does not fit; the storage is not touched.
    if (n <= 0) return 0;
    // All or nothing in the answer only: bytes of a short read have still been taken from the
    // storage. rst_lirano_read_some builds on that.
    return in(handle)->read(buffer, n) == n ? count : 0;
  } catch (...) {
    rst_tamsel_park_exception();
    return 0;
  }
}

int in_getc(void* handle) {
  try {
    return in(handle)->get();
  } catch (...) {
    rst_tamsel_park_exception();
    return -1;
  }
}

template <int kBytes, bool kLittle>
uint32_t in_get(void* handle) {
  constexpr uint32_t kNone = kBytes == 2 ? kNo16 : kNo32;
  try {
    uint8_t b[kBytes];
    if (in(handle)->read(b, kBytes) != kBytes) return kNone;
    return assemble<kLittle>(b, kBytes);
  } catch (...) {
    rst_tamsel_park_exception();
    return kNone;
  }
}

// Output entries.

size_t out_write(const void* buffer, size_t size, size_t count, void* handle) {
  try {
    const int64_t n = total(size, count);
    if (n <= 0) return 0;
    return out(handle)->write(buffer, n) == n ? count : 0;
  } catch (...) {
    rst_tamsel_park_exception();
    return 0;
  }
}

int out_putc(int byte, void* handle) {
  try {
    return out(handle)->put(byte & 0xFF);
  } catch (...) {
    rst_tamsel_park_exception();
    return -1;
  }
}

template <int kBytes, bool kLittle>
uint32_t out_put(uint32_t value, void* handle) {
  constexpr uint32_t kNone = kBytes == 2 ? kNo16 : kNo32;
  // The answer has to match what was written: 0x12345 writes and returns 0x2345.
  if (kBytes == 2) value &= 0xFFFF;
  try {
    uint8_t b[kBytes];
    lay_out<kLittle>(value, b, kBytes);
    return out(handle)->write(b, kBytes) == kBytes ? value : kNone;
  } catch (...) {
    rst_tamsel_park_exception();
    return kNone;
  }
}

// Entries of the wrong direction.

size_t no_read(void*, size_t, size_t, void*) { return 0; }
size_t no_write(const void*, size_t, size_t, void*) { return 0; }
int no_getc(void*) { return -1; }
int no_putc(int, void*) { return -1; }
uint32_t no_get16(void*) { return kNo16; }
uint32_t no_put16(uint32_t, void*) { return kNo16; }
uint32_t no_get32(void*) { return kNo32; }
uint32_t no_put32(uint32_t, void*) { return kNo32; }

// Entries on the record.

int32_t close_stream(LiranoStream* stream) {
  delete stream;
  return 1;
}

// The read entry marks the direction, so it has to be set before set_order or current_order is
// called.
bool is_input(LiranoStream* stream) { return stream->read == &in_read; }

int32_t current_order(LiranoStream* stream) {
  if (is_input(stream)) return stream->get16 == &in_get<2, true> ? 1 : 0;
  return stream->put16 == &out_put<2, true> ? 1 : 0;
}

// Replaces all four value entries, so the wrong direction stays refused after a switch. On a fresh
// record the entries are still null, which counts as big-endian in current_order.
int32_t set_order(LiranoStream* stream, int32_t order) {
  const int32_t before = current_order(stream);
  const bool little = order != 0;
  if (is_input(stream)) {
    stream->get16 = little ? &in_get<2, true> : &in_get<2, false>;
    stream->get32 = little ? &in_get<4, true> : &in_get<4, false>;
    stream->put16 = &no_put16;
    stream->put32 = &no_put32;
  } else {
    stream->put16 = little ? &out_put<2, true> : &out_put<2, false>;
    stream->put32 = little ? &out_put<4, true> : &out_put<4, false>;
    stream->get16 = &no_get16;
    stream->get32 = &no_get32;
  }
  return before;
}

int32_t zero(LiranoStream*) { return 0; }
int32_t one(LiranoStream*) { return 1; }

// Leaves the data entries null; the creators must fill them before handing the record out. The
// text names the creator in the out-of-memory report.
LiranoStream* new_stream(void* storage, const char* text) {
  auto* s = new (std::nothrow) LiranoStream{};
  if (!s) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return nullptr;
  }
  s->storage = storage;
  s->close = &close_stream;
  s->set_byte_order = &set_order;
  s->spare13 = &zero;
  s->byte_order = &current_order;
  s->spare15 = &zero;
  s->spare16 = &one;
  s->spare17 = &zero;
  return s;
}

}  // namespace

LiranoStream* rstCreateStreamByLiranoInputStorage(InputStorage* storage) {
  if (!storage) return nullptr;
  LiranoStream* s = new_stream(storage, "rstCreateStreamByLiranoInputStorage()");
  if (!s) return nullptr;
  s->read = &in_read;
  s->write = &no_write;
  s->getc = &in_getc;
  s->putc = &no_putc;
  s->seek = &seek_to<InputStorage>;
  s->tell = &tell_of<InputStorage>;
  // Comes after read is set, because set_order looks at it to find the direction.
  set_order(s, 0);
  return s;
}

LiranoStream* rstCreateStreamByLiranoOutputStorage(OutputStorage* storage) {
  if (!storage) return nullptr;
  LiranoStream* s = new_stream(storage, "rstCreateStreamByLiranoOutputStorage()");
  if (!s) return nullptr;
  s->read = &no_read;
  s->write = &out_write;
  s->getc = &no_getc;
  s->putc = &out_putc;
  s->seek = &seek_to<OutputStorage>;
  s->tell = &tell_of<OutputStorage>;
  set_order(s, 0);
  return s;
}

size_t rst_lirano_read_some(LiranoStream* s, void* buffer, size_t want) {
  if (!s || want == 0) return 0;
  // Needed because a short read answers 0. From position 4 with 3 bytes left and 8 wanted, read
  // gives 0, the position goes to 7 and the result is 7 - 4 = 3.
  const int64_t before = s->tell(s->storage);
  if (s->read(buffer, 1, want, s->storage) == want) return want;
  const int64_t after = s->tell(s->storage);
  // A position that could not be read, or did not advance, counts as nothing read.
  if (before < 0 || after <= before) return 0;
  return static_cast<size_t>(std::min<int64_t>(after - before, static_cast<int64_t>(want)));
}
