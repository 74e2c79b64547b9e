// The byte stream record through which codec objects read and write a
// storage: 18 entries modelled on the standard input/output library. The
// entries that move data take the handle (entry 0, the storage) as their
// last or only argument; close, set_byte_order and byte_order take the
// record. A stream holds no buffer and no position of its own: every entry
// goes straight to the storage. 16- and 32-bit values are big-endian until
// set_byte_order switches them. An entry of the wrong direction always
// refuses (an input stream's write gives 0, its putc -1, and so on).
//
// The caller owns the stream and ends it with its close entry; the storage is
// never closed or deleted by the stream and must outlive it. No entry throws:
// an exception of the storage is parked for the node layer
// (rst_tamsel_park_exception) and the entry answers as for a failure.
#pragma once

#include <cstddef>
#include <cstdint>

class InputStorage;
class OutputStorage;

struct LiranoStream {
  void* storage;  // 0: the InputStorage or OutputStorage, not owned
  // 1: reads size x count bytes; count when all came, else 0.
  size_t (*read)(void* buffer, size_t size, size_t count, void* handle);
  // 2: writes size x count bytes; count when all were taken, else 0.
  size_t (*write)(const void* buffer, size_t size, size_t count, void* handle);
  int (*getc)(void* handle);            // 3: the next byte, or -1
  int (*putc)(int byte, void* handle);  // 4: the storage's put of the low 8 bits
  // 5: two bytes in the current order; 0xFFFF when fewer came.
  uint32_t (*get16)(void* handle);
  // 6: the value when both bytes were written, else 0xFFFF.
  uint32_t (*put16)(uint32_t value, void* handle);
  // 7: four bytes in the current order; 0xFFFFFFFF when fewer came.
  uint32_t (*get32)(void* handle);
  // 8: the value when all four bytes were written, else 0xFFFFFFFF.
  uint32_t (*put32)(uint32_t value, void* handle);
  // 9: whence 0 from the start, 1 from the current position, 2 from the end;
  // 0 when the storage stands at the target afterwards, else -1 (any other
  // whence: -1 without moving).
  int32_t (*seek)(void* handle, int32_t offset, int32_t whence);
  int64_t (*tell)(void* handle);  // 10: the storage's position
  // 11: frees the record, never the storage; returns 1.
  int32_t (*close)(LiranoStream* stream);
  // 12: 0 big-endian, anything else little-endian; returns the order set
  // before (0 or 1).
  int32_t (*set_byte_order)(LiranoStream* stream, int32_t order);
  int32_t (*spare13)(LiranoStream* stream);     // returns 0
  int32_t (*byte_order)(LiranoStream* stream);  // 14: 1 little-endian, 0 big-endian
  int32_t (*spare15)(LiranoStream* stream);     // returns 0
  int32_t (*spare16)(LiranoStream* stream);     // returns 1
  int32_t (*spare17)(LiranoStream* stream);     // returns 0
};

static_assert(sizeof(LiranoStream) == 18 * sizeof(void*), "a stream record has 18 entries");

// A new input stream over the storage; null for a null storage (no report),
// or after reporting -1 "rstCreateStreamByLiranoInputStorage()" when the
// record cannot be allocated.
LiranoStream* rstCreateStreamByLiranoInputStorage(InputStorage* storage);
// The same for output, -1 "rstCreateStreamByLiranoOutputStorage()".
LiranoStream* rstCreateStreamByLiranoOutputStorage(OutputStorage* storage);

// Reads up to `want` bytes of an input stream into `buffer`; the number that
// came. (The read entry answers 0 for a short read; the count comes from the
// storage's position.)
size_t rst_lirano_read_some(LiranoStream* stream, void* buffer, size_t want);
