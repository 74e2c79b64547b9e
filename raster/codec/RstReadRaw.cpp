#include "raster/codec/RstReadRaw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatedSizeBound.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr int kWarnShort = 3;
constexpr unsigned kBufferBytes = 8192;

// The most bytes of rows of `line_bytes` that `data` bytes of raw rows can be
// a cut of: one that holds its first row whole and a bit for each of its
// rows. Data holding less is no cut of the image, its rows padding made from
// nothing.
uint64_t most_rows_bytes(uint64_t data, uint64_t line_bytes) {
  if (data < line_bytes) return 0;
  if (data > UINT64_MAX / 8 / line_bytes) return UINT64_MAX;
  return data * 8 * line_bytes;
}
}  // namespace

bool RstReadRaw::check(InputStorage* storage, const RstHeader& header, unsigned stride,
                       uint64_t line_bytes) {
  if (!storage || stride == 0 || line_bytes == 0 || line_bytes > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadCode::create()");
    return false;
  }
  // Rows are stored as they are, so data cut short still reads to the stated
  // height, its missing rows with warnings. Only a stated size beyond the
  // common bound over data that is no cut of it is refused before a row.
  const int64_t size = storage->size();
  const int64_t at = storage->tell();
  if (size >= 0 && at >= 0) {
    const uint64_t data = static_cast<uint64_t>(std::max<int64_t>(size - at, 0));
    if (rst_stated_size_refused(uint64_t{header.height} * line_bytes,
                                most_rows_bytes(data, line_bytes))) {
      rst_report(RST_STATUS_BAD_DATA, "RstReadCode::create()");
      return false;
    }
  }
  return true;
}

int64_t RstReadRaw::buffer_size(unsigned stride, bool bottom_up) {
  if (bottom_up) return stride;
  return int64_t{stride} * (kBufferBytes / stride);
}

RstRead* RstReadRaw::create(InputStorage* storage, const RstHeader& header, unsigned stride,
                            bool bottom_up, bool bit_reverse) {
  const uint64_t bytes = header.raw_line_bytes();
  if (!check(storage, header, stride, bytes)) return nullptr;
  RstNodeHolder<RstReadRaw> holder(new (std::nothrow) RstReadRaw(
      storage, header, static_cast<uint32_t>(bytes), stride, bottom_up, bit_reverse));
  return rst_create_end(holder);
}

RstRead* RstReadRaw::create(InputStorage* storage, const RstReadRawParam& param) {
  return create(storage, param.header, param.stride, param.bottom_up, param.bit_reverse);
}

RstRead* RstReadRawParam::create_reader(InputStorage* storage) const {
  return RstReadRaw::create(storage, *this);
}

RstReadRaw::RstReadRaw(InputStorage* storage, const RstHeader& header, uint32_t line_bytes,
                       unsigned stride, bool bottom_up, bool bit_reverse)
    : RstReadData(storage, header, buffer_size(stride, bottom_up), bit_reverse),
      line_bytes_(line_bytes),
      stride_(stride),
      bottom_up_(bottom_up) {}

bool RstReadRaw::rewind(const char* text) {
  rows_left_ = link_header().height;
  if (source()->rewind()) return true;
  rst_report(this, RST_STATUS_IO_ERROR, text);
  return false;
}

bool RstReadRaw::initiate() {
  if (!RstReadData::initiate()) return false;
  return rewind("RstReadRaw::my_reset() - cannot seek.");
}

void RstReadRaw::reset() { rewind("RstReadRaw::my_reset() - cannot seek."); }

unsigned RstReadRaw::read(void* line) {
  if (rows_left_ == 0) return 0;
  const uint32_t row = bottom_up_ ? rows_left_ - 1 : link_header().height - rows_left_;
  // The offset in 64 bits: large images pass 4 GiB of data.
  const int64_t offset = int64_t{row} * stride_;
  if (source()->seek(offset) != offset) {
    rst_report(this, kWarnShort, "RstReadRaw::read() - can't seek. maybe found EOF");
  }
  const unsigned got = read_line(line);
  if (got < line_bytes_) {
    // The missing tail of a cut row is delivered as zero bytes.
    std::memset(static_cast<uint8_t*>(line) + got, 0, line_bytes_ - got);
    rst_report(this, kWarnShort, "RstReadRaw::read() - can't read. maybe found EOF");
  }
  --rows_left_;
  return line_bytes_;
}

unsigned RstReadRaw::read_line(void* line) {
  const int64_t got = source()->read(line, line_bytes_);
  return got > 0 ? static_cast<unsigned>(got) : 0;
}

unsigned RstReadRaw::skip(unsigned n) {
  // Reads fetch every row at its own offset, so passing rows only counts
  // them; rows beyond the data are passed as read would deliver them.
  const unsigned passed = std::min(n, rows_left_);
  rows_left_ -= passed;
  return passed;
}
