// Sink that writes the raw lines of a link into a caller's memory buffer:
// line i at buffer + i x line_bytes, top-down, and never a byte at or past
// buffer + length (a line that does not fit is cut and reported).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/codec/RstWriteRaw.h"

class RstWriteMemory : public RstWriteRaw {
 public:
  // Null link or buffer, `line_bytes` below 1 or `length` 0: -2
  // "RstWriteMemory::create"; no memory for the storage over the buffer: -1
  // "RstWriteMemory::RstWriteMemory()". Null in both cases. The link itself
  // is not examined.
  static RstWriteMemory* create(RstRead* link, char* buffer, int line_bytes, unsigned length);

 protected:
  RstWriteMemory(RstRead* link, std::unique_ptr<ByteArrayOutputStorage> storage,
                 unsigned line_bytes);
  ~RstWriteMemory() override;

 private:
  std::unique_ptr<ByteArrayOutputStorage> storage_;
};
