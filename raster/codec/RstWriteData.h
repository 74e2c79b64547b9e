// Base of the sink nodes that write bytes to an OutputStorage: the coded-data
// writer, the raw writer and the TIFF writers. It puts an output buffer in
// front of the target (or resizes the target's own), optionally reverses the
// bit order of every byte (TIFF FillOrder 2), and flushes when ended. The
// target stays the caller's: whoever made it deletes it after the writer has
// been ended.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/OutputStorage.h"
#include "raster/core/OutputTarget.h"
#include "raster/core/RstWrite.h"

class RstWriteData : public RstWrite {
 public:
  using RstRoot::end;
  // Frees the line buffer and the bit reverser, flushes and deletes the output
  // buffer, then ends the chain; when buffered bytes did not all reach the
  // target, -11 "RstWriteData::end() - can't write data." is reported after the
  // chain has been ended.
  void end(RstRoot* from) override;

 protected:
  // `buffer_size` of 0 or less: unbuffered.
  RstWriteData(RstRead* input, OutputStorage* target, bool bit_reverse, int64_t buffer_size);
  ~RstWriteData() override;

  // Sets up `sink`: buffered unless the target is a memory or byte-array
  // storage, bit-reversing when asked. -1 "RstWriteData::initiate()" and false
  // when a decorator cannot be made.
  bool initiate() override;

  // Where the concrete writer writes.
  OutputStorage* sink() const { return output_.sink(); }
  OutputStorage* target() const { return output_.target(); }

  std::unique_ptr<uint8_t[]> line_buffer_;

 private:
  bool bit_reverse_;
  int64_t buffer_size_;
  OutputTarget output_;
};
