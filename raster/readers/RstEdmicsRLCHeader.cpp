/*
 * Tells two header forms apart by their tag and reads the size and a few kept words from whichever
 * it finds. Both branches meet at a shared short-read test, and the page limit is checked last, on
 * complete fields only.
 */
#include "raster/readers/RstEdmicsRLCHeader.h"

#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstBigEndianFields.h"
#include "raster/readers/RstBilevelPageLimit.h"

namespace {
constexpr int kStatusBadValue = -13;
}  // namespace

RstHeader RstEdmicsRLCHeader::raster_header() const {
  return RstHeader(width, height, 1, 1, RstEncodeType::kEDMICS, RstColorType::gray_reverse());
}

RstReadEdmicsRLCHeader::RstReadEdmicsRLCHeader(InputStorage& storage) {
  // The header may begin inside the storage, so the room left is counted from here.
  const int64_t start = storage.tell();
  RstBigEndianFields in(storage);
  uint32_t tag = 0;
  in.u32(tag);
  if (in.short_read() || (tag != kTagSane && tag != kTagRLC)) {
    status = RST_STATUS_BAD_DATA;
    return;
  }
  if (tag == kTagSane) {
    in.u16(height);
    in.u16(width);
    in.skip(262);
    in.u16(word);
    in.skip(252);
  } else {
    in.u32(first_word);
    in.u16(height);
    in.u16(width);
    uint32_t low = 0;
    in.u32(low);
    word = static_cast<uint16_t>(low);
    in.u32(count);
    // 20 bytes read so far; the n records and the last word must be there.
    const int64_t size = storage.size();
    // With n = 3 the header takes 24 + 24 = 48 bytes. The largest 32-bit n would need about 34 GB,
    // which overflows 32-bit arithmetic.
    if (in.short_read() || size < 0 || start < 0 ||
        int64_t{24} + int64_t{8} * count > size - start) {
      status = RST_STATUS_IO_ERROR;
      return;
    }
    in.skip(int64_t{8} * count);
    in.u32(last_word);
  }
  if (in.short_read()) {
    status = RST_STATUS_IO_ERROR;
    return;
  }
  if (!rst_bilevel_page_fits(width, height)) status = kStatusBadValue;
}
