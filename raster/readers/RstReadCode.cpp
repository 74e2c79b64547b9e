/*
 * Serves a stretch of an input storage as blocks of coded bytes, without looking at what they
 * encode. The create() forms differ in whether the block size or the total length is given; both
 * end in make(), which builds the reader. The base class holds the source that read() draws from
 * and that reset() rewinds for another pass.
 */
#include "raster/readers/RstReadCode.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRead* RstReadCode::make(InputStorage* storage, const RstHeader& header, unsigned block_bytes,
                           int64_t length, bool bit_reverse) {
  // A failed allocation yields null here instead of an exception, and the holder carries it into
  // rst_create_end().
  RstNodeHolder<RstReadCode> holder(
      new (std::nothrow) RstReadCode(storage, header, block_bytes, length, bit_reverse));
  return rst_create_end(holder);
}

RstRead* RstReadCode::create(InputStorage* storage, unsigned block_bytes, const RstHeader& header,
                             bool bit_reverse) {
  if (!storage || storage->fail() || block_bytes == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadCode::create()");
    return nullptr;
  }
  return make(storage, header, block_bytes, kToEnd, bit_reverse);
}

RstRead* RstReadCode::create(InputStorage* storage, const RstHeader& header, unsigned length,
                             bool bit_reverse) {
  if (!storage) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadCode::create()");
    return nullptr;
  }
  return make(storage, header, kDefaultBlockBytes, length, bit_reverse);
}

RstRead* RstReadCode::create(InputStorage* storage, const RstHeader& header, bool bit_reverse) {
  return create(storage, kDefaultBlockBytes, header, bit_reverse);
}

RstReadCode::RstReadCode(InputStorage* storage, const RstHeader& header, unsigned block_bytes,
                         int64_t length, bool bit_reverse)
    : RstReadData(storage, header, 0, bit_reverse, length), block_bytes_(block_bytes) {}

unsigned RstReadCode::read(void* line) {
  const int64_t got = source()->read(line, block_bytes_);
  // A negative result becomes 0, which callers take as the end of the data; cast directly, -1
  // would claim 4294967295 bytes.
  return got > 0 ? static_cast<unsigned>(got) : 0;
}

unsigned RstReadCode::skip(unsigned n) {
  // Skipping nothing is allowed and stays silent.
  if (n != 0) rst_report(this, RST_STATUS_NOT_POSSIBLE, "RstReadCode::skip()");
  return 0;
}

void RstReadCode::reset() {
  if (!source()->rewind()) {
    rst_report(this, RST_STATUS_IO_ERROR, "RstReadCode::reset() - cannot seek.");
  }
}

RstRead* RstReadCodeCreator::create(InputStorage* storage) const {
  // Argument order picks the overload: a number after the header is a length, one before it a
  // block size. A length of 0 therefore means no data, while a block size of 0 is replaced by the
  // default.
  if (has_header) return RstReadCode::create(storage, header, value, bit_reverse);
  return RstReadCode::create(storage, value ? value : RstReadCode::kDefaultBlockBytes, header,
                             bit_reverse);
}
