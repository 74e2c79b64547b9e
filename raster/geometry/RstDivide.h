// The tee: several readers of one source. `RstDivide` takes one source node
// and hands out any number of reader nodes (`RstDivideReader`), each of which
// reads the whole image from line 0 at its own pace. The kinds differ in what
// they keep of the source's lines:
//   0 `RstDivideNoBuffer`   nothing; the source is repositioned for each
//                           reader (reset and skip);
//   1 `RstDivideOneBuffer`  the line read last (readers in lock step);
//   2 `RstDivideNBuffer`    the n lines read last, replaced first in, first
//                           out (readers within a window of n lines);
//   3 `RstDivideFullBuffer` every line read so far; the source is read once;
//   4 `RstDividePageBuffer` the whole raw image, read at creation.
// Every delivered line is copied from the tee's buffer (or the source) into
// the caller's line. Ending the last reader ends the tee and its source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstDivideReader;

// One buffered line of a tee.
struct BlockBuffer {
  // A block of `size` bytes holding no data yet; when the block cannot be
  // allocated or is larger than a line can be, -1 "BlockBuffer::BlockBuffer()"
  // and block stays null (a read into such a buffer returns 0).
  BlockBuffer(uint32_t size, int32_t index);

  int32_t line_index;   // -1: holds no line
  uint32_t length = 0;  // bytes the last read delivered
  std::unique_ptr<uint8_t[]> block;
};

class RstDivide : public RstRoot {
 public:
  // The tee of `type` over `source` (n matters for type 2 only: 0 makes a
  // no-buffer tee, 1 a one-buffer tee). A null source: -2
  // "RstDivide::create()"; any other type: -1 "rst_create_end()" and null.
  static RstDivide* create(RstRead* source, int type, int n);

  void header(RstHeader& header) override;
  // A new reader at line 0, or null.
  virtual RstRead* create_reader();
  // Sets the reader's position to 0; the source is not touched.
  virtual void reset(RstDivideReader* reader);
  // The reader's next line into `line`; the bytes delivered, 0 at the end or
  // on failure.
  virtual unsigned read(void* line, RstDivideReader* reader) = 0;
  // Advances the reader by up to n lines; returns how many it advanced.
  virtual unsigned skip(unsigned n, RstDivideReader* reader);

  uint32_t line_bytes() const { return line_bytes_; }
  // The line the source delivers next.
  uint32_t source_line() const { return source_line_; }

 protected:
  explicit RstDivide(RstRead* source);
  ~RstDivide() override = default;

  RstRead* source() const { return static_cast<RstRead*>(link()); }
  // Moves the source to line r (reset when it is past r, then skip); false
  // when it cannot get there.
  bool seek(uint32_t r);

  uint32_t source_line_ = 0;
  uint32_t line_bytes_;
};

class RstDivideReader : public RstRead {
 public:
  // A null tee: -2 "RstDivideReader::create()".
  static RstRead* create(RstDivide* tee);

  void header(RstHeader& header) override { tee()->header(header); }
  unsigned read(void* line) override { return tee()->read(line, this); }
  unsigned skip(unsigned n) override { return tee()->skip(n, this); }
  void reset() override { tee()->reset(this); }
  unsigned line_bytes() override { return tee()->line_bytes(); }

  uint32_t position() const { return position_; }
  void set_position(uint32_t position) { position_ = position; }

 protected:
  explicit RstDivideReader(RstDivide* tee) : RstRead(tee) {}
  ~RstDivideReader() override = default;

 private:
  RstDivide* tee() const { return static_cast<RstDivide*>(link()); }

  uint32_t position_ = 0;
};

class RstDivideNoBuffer : public RstDivide {
 public:
  // A null source: -2 "RstDivideNoBuffer::create()".
  static RstDivide* create(RstRead* source);
  unsigned read(void* line, RstDivideReader* reader) override;

 protected:
  explicit RstDivideNoBuffer(RstRead* source) : RstDivide(source) {}
  ~RstDivideNoBuffer() override = default;
};

class RstDivideOneBuffer : public RstDivide {
 public:
  // A null source: -2 "RstDivideOneBuffer::create()".
  static RstDivide* create(RstRead* source);
  unsigned read(void* line, RstDivideReader* reader) override;

 protected:
  explicit RstDivideOneBuffer(RstRead* source) : RstDivide(source) {}
  ~RstDivideOneBuffer() override = default;
  // Makes the buffer; -1 "RstDivideOneBuffer::initiate()" when it cannot.
  bool initiate() override;

 private:
  std::unique_ptr<BlockBuffer> buffer_;
};

class RstDivideNBuffer : public RstDivide {
 public:
  // A null source or n of 0: -2 "RstDivideNBuffer::create()".
  static RstDivide* create(RstRead* source, int n);
  unsigned read(void* line, RstDivideReader* reader) override;

 protected:
  RstDivideNBuffer(RstRead* source, uint32_t n) : RstDivide(source), capacity_(n) {}
  ~RstDivideNBuffer() override = default;

 private:
  uint32_t capacity_;
  // A ring of buffers: oldest_ is the oldest once the ring is full; before
  // that the buffers stand oldest first from 0.
  std::vector<std::unique_ptr<BlockBuffer>> buffers_;
  size_t oldest_ = 0;
};

class RstDivideFullBuffer : public RstDivide {
 public:
  // A null source: -2 "RstDivideFullBuffer::create()".
  static RstDivide* create(RstRead* source);
  // The source's header as it was at creation.
  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line, RstDivideReader* reader) override;
  unsigned skip(unsigned n, RstDivideReader* reader) override;

 protected:
  explicit RstDivideFullBuffer(RstRead* source);
  ~RstDivideFullBuffer() override = default;

 private:
  // Reads one more source line into a new buffer. False when the source is
  // done (a zero read ends it) or the buffer cannot be made (-1 `text`).
  bool append_line(const char* text);
  // Ends the source once every line of a raw image is held.
  void end_when_complete();
  void close_source();

  RstHeader header_;
  bool open_ = true;
  bool raw_;
  std::vector<std::unique_ptr<BlockBuffer>> lines_;
};

class RstDividePageBuffer : public RstDivide {
 public:
  // A null source: -2 "RstDividePageBuffer::create()"; a source that is not
  // raw, of height 0 or of a line that does not fit: -3 with the same text.
  // Reads the whole image.
  static RstDivide* create(RstRead* source);
  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line, RstDivideReader* reader) override;
  unsigned skip(unsigned n, RstDivideReader* reader) override;

 protected:
  RstDividePageBuffer(RstRead* source, const RstHeader& header)
      : RstDivide(source), header_(header) {}
  ~RstDividePageBuffer() override = default;
  // Allocates the image (its size in checked 64-bit arithmetic; -1
  // "RstDividePageBuffer::initiate()" when it cannot) and reads every line;
  // false on a short line. Ends the source.
  bool initiate() override;

 private:
  struct Line {
    uint64_t start;
    uint32_t length;
  };
  RstHeader header_;
  std::unique_ptr<uint8_t[]> block_;
  std::unique_ptr<Line[]> lines_;
};
