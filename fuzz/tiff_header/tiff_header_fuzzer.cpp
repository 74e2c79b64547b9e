// The TIFF header reader over any bytes: every page walk (one page, all
// pages, the IFD at an offset) at every check level. Errors end a read
// through the status centre's exception, which is all a damaged file may
// cause: no crash, no read outside the input, no loop or recursion without
// bound.
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/tiff/RstReadTIFFHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t mode = in.take(1);
  const int8_t level = static_cast<int8_t>(static_cast<int>(in.take(1) % 5) - 1);
  const uint32_t page = in.take(1) % 8;
  const uint32_t offset = in.take(2);
  ByteArrayInputStorage storage(in.rest(), static_cast<int64_t>(in.rest_size()));
  try {
    switch (mode % 3) {
      case 0: {
        RstReadTIFFHeader h(storage, page, (mode & 4) != 0, level);
        std::vector<uint32_t> rows;
        h.strip_rows(rows);
        break;
      }
      case 1: {
        RstReadTIFFHeader h(storage, level);
        break;
      }
      default: {
        const int order = (mode & 4) != 0 ? RstTIFFTypes::kBigEndian : RstTIFFTypes::kLittleEndian;
        RstReadTIFFHeader h(storage, order, offset, (mode & 8) != 0, level);
        break;
      }
    }
  } catch (const RstStatus&) {
  }
  return 0;
}
