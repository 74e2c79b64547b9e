#pragma once

#include <cstdint>
#include <memory>

// Where a code buffer takes its blocks from: normally the decoding node's
// input link, in tests and fuzzers a block of memory.
class RstCodeSource {
 public:
  virtual ~RstCodeSource() = default;
  // Places up to `capacity` bytes of coded data in `block` and returns how
  // many; 0 means the data has ended.
  virtual unsigned read_block(unsigned char* block, unsigned capacity) = 0;
};

// The byte source every decoder reads its coded input through: one block of
// the input at a time, asked for only when the previous block is used up.
// End of data is not an error here; each decoder decides what it means.
class RstCodeBuffer {
 public:
  RstCodeBuffer() = default;
  RstCodeBuffer(const RstCodeBuffer&) = delete;
  RstCodeBuffer& operator=(const RstCodeBuffer&) = delete;

  // Allocates the block (at least one byte); false when it cannot be had.
  bool init(RstCodeSource* source, unsigned block_bytes);
  bool ready() const { return buffer_ != nullptr; }
  unsigned block_bytes() const { return block_bytes_; }

  // The next coded byte (0..255), or -1 at the end of the data. After the end
  // every further call asks the source again.
  int get_byte() {
    if (position_ < filled_) return buffer_[position_++];
    return next_block() ? buffer_[position_++] : -1;
  }

  // Copies up to n coded bytes to `out`; returns how many there were.
  unsigned get_bytes(unsigned char* out, unsigned n);

  // Passes over up to n coded bytes; returns how many there were.
  unsigned skip_bytes(unsigned n);

  // Forgets the block, so that the next byte comes from the source again; the
  // holder resets the source in the same step.
  void reset() { filled_ = position_ = 0; }

 private:
  friend class RstBitsGettableCodeBuffer;

  // Reads the next block; false at the end of the data (filled stays 0).
  bool next_block();

  RstCodeSource* source_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;
  unsigned block_bytes_ = 0;
  unsigned filled_ = 0;
  unsigned position_ = 0;
};
