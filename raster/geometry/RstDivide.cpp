/*
 * Lets several readers share one source, each keeping its own line position while the tee tracks
 * the line the source will deliver next. A reader's read and skip calls are forwarded to the tee
 * with the reader itself, and the tee serves them from held lines or moves the source. The
 * unbuffered, one-line and n-line kinds may rewind the source, so it stays linked for as long as
 * they live. The full and page kinds read it once, end it when they have what they need and answer
 * from memory afterwards.
 */
#include "raster/geometry/RstDivide.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"

// A size of 0 still allocates one byte, so a null block always means that the buffer could not be
// made.
BlockBuffer::BlockBuffer(uint32_t size, int32_t index) : line_index(index) {
  // No line is larger than a link can carry; a larger size is not allocated.
  if (size <= RstHeader::kMaxLineBytes)
    block.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!block) rst_report(RST_STATUS_NO_MEMORY, "BlockBuffer::BlockBuffer()");
}

// ---------------------------------------------------------------- RstDivide

RstDivide::RstDivide(RstRead* source) : RstRoot(source), line_bytes_(source->line_bytes()) {}

RstDivide* RstDivide::create(RstRead* source, int type, int n) {
  RstCreateGuard guard(source);
  if (!source) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstDivide::create()");
    return nullptr;
  }
  RstDivide* tee = nullptr;
  switch (type) {
    case 0:
      tee = RstDivideNoBuffer::create(source);
      break;
    case 1:
      tee = RstDivideOneBuffer::create(source);
      break;
    case 2:
      if (n == 0) {
        tee = RstDivideNoBuffer::create(source);
      } else if (n == 1) {
        tee = RstDivideOneBuffer::create(source);
      } else {
        // A negative n also lands here and is refused by that create.
        tee = RstDivideNBuffer::create(source, n);
      }
      break;
    case 3:
      tee = RstDivideFullBuffer::create(source);
      break;
    case 4:
      tee = RstDividePageBuffer::create(source);
      break;
    default:
      break;
  }
  return rst_create_end(tee, guard);
}

// Asks the source each time, which works only while it is linked. The kinds that end their source
// override this with a saved header.
void RstDivide::header(RstHeader& header) { source()->header(header); }

RstRead* RstDivide::create_reader() {
  RstCreateGuard guard(this);
  return rst_create_end(RstDivideReader::create(this), guard);
}

void RstDivide::reset(RstDivideReader* reader) { reader->set_position(0); }

bool RstDivide::seek(uint32_t r) {
  if (source_line_ == r) return true;
  if (source_line_ > r) {
    source()->reset();
    source_line_ = 0;
  }
  if (r > source_line_) source_line_ += source()->skip(r - source_line_);
  return source_line_ == r;
}

unsigned RstDivide::skip(unsigned n, RstDivideReader* reader) {
  if (n == 0) return 0;
  const uint32_t r = reader->position();
  const uint64_t wanted = uint64_t{r} + n;
  // The sum is made in 64 bits and capped, so a huge n cannot wrap round and send the reader
  // backwards.
  const uint32_t t = wanted > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(wanted);
  // The source is already at or past the wanted line, so only the reader moves. The source is
  // repositioned when a later read needs it.
  if (t <= source_line_) {
    reader->set_position(t);
    return t - r;
  }
  // With the reader at 3, the source at 5 and n of 10, the source is asked for 8 lines. If it can
  // skip only 2, it stands at 7, the reader moves to 7 and 4 is returned.
  source_line_ += source()->skip(t - source_line_);
  // A reader ahead of a source that could not follow stays where it was.
  if (source_line_ <= r) return 0;
  reader->set_position(source_line_);
  return source_line_ - r;
}

// ----------------------------------------------------------- RstDivideReader

RstRead* RstDivideReader::create(RstDivide* tee) {
  RstCreateGuard guard(tee);
  if (!tee) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstDivideReader::create()");
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(new (std::nothrow) RstDivideReader(tee)), guard);
}

// ------------------------------------------------------- the kinds' creates

namespace {

// Shared checks for the simpler kinds. make is called only after they pass, because the RstDivide
// constructor calls line_bytes() on the source and would dereference a null one.
template <class Make>
RstDivide* create_kind(RstRead* source, bool bad, const char* text, Make make) {
  RstCreateGuard guard(source);
  if (!source || bad) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  return rst_create_end(make(), guard);
}

}  // namespace

RstDivide* RstDivideNoBuffer::create(RstRead* source) {
  return create_kind(source, false, "RstDivideNoBuffer::create()",
                     [&]() -> RstDivide* { return new (std::nothrow) RstDivideNoBuffer(source); });
}

RstDivide* RstDivideOneBuffer::create(RstRead* source) {
  return create_kind(source, false, "RstDivideOneBuffer::create()",
                     [&]() -> RstDivide* { return new (std::nothrow) RstDivideOneBuffer(source); });
}

RstDivide* RstDivideNBuffer::create(RstRead* source, int n) {
  return create_kind(source, n <= 0, "RstDivideNBuffer::create()", [&]() -> RstDivide* {
    return new (std::nothrow) RstDivideNBuffer(source, static_cast<uint32_t>(n));
  });
}

RstDivide* RstDivideFullBuffer::create(RstRead* source) {
  return create_kind(source, false, "RstDivideFullBuffer::create()", [&]() -> RstDivide* {
    return new (std::nothrow) RstDivideFullBuffer(source);
  });
}

RstDivide* RstDividePageBuffer::create(RstRead* source) {
  constexpr const char* kText = "RstDividePageBuffer::create()";
  RstCreateGuard guard(source);
  if (!source) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*source);
  // The whole image is read at creation, from line 0: a coded source, one of
  // no lines or one whose lines do not fit cannot be held.
  if (h.encode_type != RstEncodeType::kRaw || h.height == 0 || source->line_bytes() == 0) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(static_cast<RstDivide*>(new (std::nothrow) RstDividePageBuffer(source, h)),
                        guard);
}

// -------------------------------------------------------------- no buffer

unsigned RstDivideNoBuffer::read(void* line, RstDivideReader* reader) {
  if (!seek(reader->position())) return 0;
  const unsigned n = source()->read(line);
  if (n != 0) {
    ++source_line_;
    reader->set_position(source_line_);
  }
  return n;
}

// -------------------------------------------------------------- one buffer

bool RstDivideOneBuffer::initiate() {
  // Index -1 marks the buffer as empty, so the first read cannot mistake it for a held line.
  buffer_.reset(new (std::nothrow) BlockBuffer(source()->line_bytes(), -1));
  if (!buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstDivideOneBuffer::initiate()");
    return false;
  }
  line_bytes_ = source()->line_bytes();
  return true;
}

unsigned RstDivideOneBuffer::read(void* line, RstDivideReader* reader) {
  const uint32_t r = reader->position();
  BlockBuffer& b = *buffer_;
  // The sign is tested before the cast, as -1 would otherwise become the largest unsigned line
  // number.
  if (b.line_index >= 0 && static_cast<uint32_t>(b.line_index) == r) {
    std::memcpy(line, b.block.get(), b.length);
    reader->set_position(r + 1);
    return b.length;
  }
  // A buffer object can exist without its block, which is caught here before the source is moved.
  if (!b.block || !seek(r)) return 0;
  b.length = source()->read(b.block.get());
  if (b.length == 0) {
    b.line_index = -1;
  } else {
    std::memcpy(line, b.block.get(), b.length);
    // Recorded before the counter moves on: after a successful seek it equals r, the line just
    // read.
    b.line_index = static_cast<int32_t>(source_line_);
  }
  ++source_line_;
  reader->set_position(source_line_);
  return b.length;
}

// --------------------------------------------------------------- n buffers

unsigned RstDivideNBuffer::read(void* line, RstDivideReader* reader) {
  const uint32_t r = reader->position();
  const size_t count = buffers_.size();
  for (size_t i = 0; i < count; ++i) {
    // While the ring is growing oldest_ is 0 and this is plain order. Once it is full, the search
    // starts at the oldest line and wraps round.
    const BlockBuffer& b = *buffers_[(oldest_ + i) % count];
    if (b.line_index >= 0 && static_cast<uint32_t>(b.line_index) == r) {
      std::memcpy(line, b.block.get(), b.length);
      reader->set_position(r + 1);
      return b.length;
    }
  }
  if (!seek(r)) return 0;
  BlockBuffer* newest = nullptr;
  // Buffers are made one at a time as lines arrive, so a large n costs memory only for lines
  // really read.
  if (count < capacity_) {
    std::unique_ptr<BlockBuffer> b(
        new (std::nothrow) BlockBuffer(line_bytes_, static_cast<int32_t>(source_line_)));
    if (!b) {
      rst_report(RST_STATUS_NO_MEMORY, "RstDivideNBuffer::read()");
      return 0;
    }
    if (!b->block) return 0;
    b->length = source()->read(b->block.get());
    // The new buffer is dropped here, so a read at the end of the image never leaves an empty
    // entry in the ring.
    if (b->length == 0) return 0;
    try {
      buffers_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, "RstDivideNBuffer::read()");
      return 0;
    }
    newest = buffers_.back().get();
  } else {
    BlockBuffer& b = *buffers_[oldest_];
    if (!b.block) return 0;
    const unsigned n = source()->read(b.block.get());
    if (n == 0) return 0;
    b.length = n;
    b.line_index = static_cast<int32_t>(source_line_);
    newest = &b;
    oldest_ = (oldest_ + 1) % count;
  }
  ++source_line_;
  std::memcpy(line, newest->block.get(), newest->length);
  reader->set_position(r + 1);
  return newest->length;
}

// ------------------------------------------------------------- full buffer

RstDivideFullBuffer::RstDivideFullBuffer(RstRead* source)
    : RstDivide(source), header_(*source), raw_(header_.encode_type == RstEncodeType::kRaw) {}

// May be called repeatedly, since open_ lets the links be ended only once. After this source()
// must not be used, so callers test open_ before reading more.
void RstDivideFullBuffer::close_source() {
  if (!open_) return;
  open_ = false;
  end_links();
}

bool RstDivideFullBuffer::append_line(const char* text) {
  // The buffer is made before the source is read, so failing to get one costs no line and a later
  // call can try again.
  std::unique_ptr<BlockBuffer> b(new (std::nothrow) BlockBuffer(line_bytes_, -1));
  if (!b) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  if (!b->block) return false;
  b->length = source()->read(b->block.get());
  if (b->length == 0) {
    close_source();
    return false;
  }
  // Lines are appended in source order, so lines_[i] holds line i and a reader's position serves
  // directly as the index.
  b->line_index = static_cast<int32_t>(lines_.size());
  try {
    lines_.push_back(std::move(b));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  ++source_line_;
  return true;
}

void RstDivideFullBuffer::end_when_complete() {
  // Closes a raw source as soon as the last line is held, without waiting for a read that returns
  // 0. For coded lines or a height of 0 the count is not relied on, and only a zero read closes
  // the source.
  if (open_ && raw_ && header_.height != 0 && lines_.size() >= header_.height) close_source();
}

unsigned RstDivideFullBuffer::read(void* line, RstDivideReader* reader) {
  const uint32_t r = reader->position();
  // A reader far ahead pulls in every line up to its own, and slower readers later find those
  // lines in memory.
  while (lines_.size() <= r && open_) {
    if (!append_line("RstDivideFullBuffer::read()")) return 0;
  }
  end_when_complete();
  if (r >= lines_.size()) return 0;
  const BlockBuffer& b = *lines_[r];
  std::memcpy(line, b.block.get(), b.length);
  reader->set_position(r + 1);
  return b.length;
}

unsigned RstDivideFullBuffer::skip(unsigned n, RstDivideReader* reader) {
  if (n == 0) return 0;
  const uint32_t r = reader->position();
  const uint64_t t = uint64_t{r} + n;
  if (t <= lines_.size()) {
    reader->set_position(static_cast<uint32_t>(t));
    return n;
  }
  // Skipped lines are held, as other readers may still read them.
  while (open_ && lines_.size() < t) {
    if (!append_line("RstDivideFullBuffer::skip()")) break;
  }
  end_when_complete();
  if (lines_.size() <= r) return 0;
  reader->set_position(static_cast<uint32_t>(lines_.size()));
  // With 5 lines held, the reader at 3 and n of 10, a source that has 2 more lines leaves 7 held.
  // The reader moves to 7 and 4 is returned.
  return static_cast<unsigned>(lines_.size() - r);
}

// ------------------------------------------------------------- page buffer

bool RstDividePageBuffer::initiate() {
  const uint32_t height = header_.height;
  line_bytes_ = source()->line_bytes();
  // Both sizes in 64 bits, checked against what one block can address.
  const uint64_t bytes = uint64_t{line_bytes_} * height;
  // Two 32-bit factors cannot overflow the 64-bit product. The limit also keeps the size within
  // size_t where that is narrower than 64 bits.
  if (line_bytes_ == 0 || bytes > SIZE_MAX / 2) {
    rst_report(RST_STATUS_NO_MEMORY, "RstDividePageBuffer::initiate()");
    return false;
  }
  block_.reset(new (std::nothrow) uint8_t[bytes]);
  lines_.reset(new (std::nothrow) Line[height]);
  if (!block_ || !lines_) {
    block_.reset();
    lines_.reset();
    rst_report(RST_STATUS_NO_MEMORY, "RstDividePageBuffer::initiate()");
    return false;
  }
  for (uint32_t i = 0; i < height; ++i) {
    const uint64_t start = uint64_t{i} * line_bytes_;
    const unsigned n = source()->read(block_.get() + start);
    // A short line fails the whole creation, so every entry of a finished tee has the full line
    // length.
    if (n != line_bytes_) return false;
    lines_[i] = Line{start, n};
  }
  source_line_ = height;
  // Everything is in the block now, so the source can go. The reads and skips below use only the
  // block, the line table and the saved header.
  end_links();
  return true;
}

unsigned RstDividePageBuffer::read(void* line, RstDivideReader* reader) {
  const uint32_t r = reader->position();
  if (r >= header_.height) return 0;
  std::memcpy(line, block_.get() + lines_[r].start, lines_[r].length);
  reader->set_position(r + 1);
  return lines_[r].length;
}

unsigned RstDividePageBuffer::skip(unsigned n, RstDivideReader* reader) {
  if (n == 0) return 0;
  const uint32_t r = reader->position();
  if (r >= header_.height) return 0;
  const uint32_t left = header_.height - r;
  const uint32_t count = n < left ? n : left;
  reader->set_position(r + count);
  return count;
}
