// Leaf reader that hands out coded bytes in blocks: each read returns at most
// the block size, and the last block may be short. The link header is the
// caller's; its encode type names the coding of the bytes.
#pragma once

#include <cstdint>

#include "raster/core/RstCodedBlockReader.h"
#include "raster/codec/RstReadData.h"

class RstReadCode : public RstReadData, public RstCodedBlockReader {
 public:
  static constexpr unsigned kDefaultBlockBytes = 8192;

  // Data from the current position to the end, at most `block_bytes` per
  // read. Null or failed storage, or a block size of 0: -2, null.
  static RstRead* create(InputStorage* storage, unsigned block_bytes, const RstHeader& header,
                         bool bit_reverse);
  // Exactly `length` bytes from the current position (fewer when the storage
  // ends before), 8192 bytes per read. Null storage: -2, null.
  static RstRead* create(InputStorage* storage, const RstHeader& header, unsigned length,
                         bool bit_reverse);
  // The first form with 8192 bytes per read.
  static RstRead* create(InputStorage* storage, const RstHeader& header, bool bit_reverse);

  unsigned read(void* line) override;
  // Coded data cannot be passed line by line: any n but 0 reports -5.
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return block_bytes_; }

 protected:
  RstReadCode(InputStorage* storage, const RstHeader& header, unsigned block_bytes, int64_t length,
              bool bit_reverse);
  ~RstReadCode() override = default;

 private:
  static RstRead* make(InputStorage* storage, const RstHeader& header, unsigned block_bytes,
                       int64_t length, bool bit_reverse);

  uint32_t block_bytes_;
};

// Recipe for a coded reader: with a header flag, `value` is the data length;
// otherwise it is the block size (0 for 8192).
struct RstReadCodeCreator {
  RstReadCodeCreator(const RstHeader& h, unsigned v, bool reverse)
      : header(h), value(v), has_header(true), bit_reverse(reverse) {}

  RstRead* create(InputStorage* storage) const;

  RstHeader header;
  uint32_t value;
  bool has_header;
  bool bit_reverse;
};
